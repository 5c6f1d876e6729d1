#include "run_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "command_class.hpp"
#include "run_plot_scale.hpp"

#if defined(MINIHOST_HAVE_CAIRO)
#include <cairo.h>
#endif
#if defined(MINIHOST_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace minihost::cli {

#if defined(MINIHOST_HAVE_CAIRO)

namespace {

// ---------------------------------------------------------------- layout

constexpr double margin = 20;
constexpr double title_height = 72;
constexpr double axis_label_width = 64;  // level labels and the axis title
constexpr double time_label_height = 46;
constexpr double legend_gap = 18;
constexpr double legend_width = 118;
constexpr double plot_height = 340;
constexpr double narrowest_plot = 900;
constexpr double widest_plot = 1800;
constexpr double cell_pad = 4;      // the box backdrop around each frame
constexpr double cell_gap = 6;      // between neighbouring frames
constexpr double frame_label = 16;  // the time under each frame
constexpr double strip_gap = 14;    // between filmstrip and plot
constexpr double largest_frame_scale = 3;
constexpr double legend_row = 18;
constexpr double tallest_grid = 440;
constexpr double smallest_grid_scale = 0.4;

// Ten colours a reader tells apart; further channels repeat them dashed.
constexpr std::array<std::array<double, 3>, 10> palette{{
    {0.122, 0.467, 0.706},
    {1.000, 0.498, 0.055},
    {0.173, 0.627, 0.173},
    {0.839, 0.153, 0.157},
    {0.580, 0.404, 0.741},
    {0.549, 0.337, 0.294},
    {0.890, 0.467, 0.761},
    {0.498, 0.498, 0.498},
    {0.737, 0.741, 0.133},
    {0.090, 0.745, 0.812},
}};

struct Strip {
    double frame_w = 0, frame_h = 0;  // the largest painted box
    double scale = 1;                 // frames are drawn this much larger
    bool aligned = false;             // one row, each frame above its time
    int columns = 1;
    double cell_w = 0, cell_h = 0;
    double height = 0;
};

struct Layout {
    double width = 0, height = 0;
    double plot_x = 0, plot_y = 0, plot_w = 0, plot_h = plot_height;
    double strip_y = 0;
    Strip strip;
};

Layout lay_out(const RunResult& result) {
    Layout layout;
    Strip& strip = layout.strip;
    for (const MeterFrame& frame : result.frames) {
        strip.frame_w = std::max(strip.frame_w, frame.painting.rect.width);
        strip.frame_h = std::max(strip.frame_h, frame.painting.rect.height);
    }
    layout.plot_w = narrowest_plot;
    const auto count = static_cast<double>(result.frames.size());
    if (count > 0) {
        // Small boxes are drawn larger, so that their bars can be read.
        const double side = std::max({strip.frame_w, strip.frame_h, 1.0});
        const double natural = std::clamp(160.0 / side, 1.0, largest_frame_scale);
        strip.scale = natural;
        const double wanted = strip.frame_w * strip.scale + 2 * cell_pad + cell_gap;
        // Frames stand at their times when one row holds them: the plot
        // grows to make room, and frames shrink a little if it must.
        const double spacing = [&] {
            const double first = result.frames.front().t_ms;
            const double last = result.frames.back().t_ms;
            if (count < 2 || !(last > first)) return wanted;
            return (last - first) / (count - 1) / std::max(result.duration_ms, 1e-9);
        }();
        if (count < 2) {
            strip.aligned = true;
        } else {
            const double needed = wanted / spacing;
            layout.plot_w = std::clamp(needed, narrowest_plot, widest_plot);
            const double room = layout.plot_w * spacing - 2 * cell_pad - cell_gap;
            if (room >= strip.frame_w * strip.scale) {
                strip.aligned = true;
            } else if (room >= 0.5 * strip.frame_w) {
                strip.aligned = true;
                strip.scale = room / strip.frame_w;
            }
        }
        if (!strip.aligned) {
            // A grid of frames in time order, no wider than the plot: a few
            // rows of frames drawn smaller read better than many rows.
            layout.plot_w = narrowest_plot;
            const auto fits = [&](double columns) {
                return std::min(natural,
                                ((layout.plot_w + cell_gap) / columns - cell_gap - 2 * cell_pad) /
                                    strip.frame_w);
            };
            const auto grid_height = [&](double columns) {
                const double rows = std::ceil(count / columns);
                return rows * (strip.frame_h * fits(columns) + 2 * cell_pad + frame_label) +
                       (rows - 1) * cell_gap;
            };
            // The fewest columns whose grid stays within its height, unless
            // that makes the frames too small to read.
            double columns = 1;
            while (columns < count && grid_height(columns) > tallest_grid &&
                   fits(columns + 1) >= smallest_grid_scale) {
                ++columns;
            }
            strip.columns = static_cast<int>(columns);
            strip.scale = std::max(fits(columns), 1e-3);
        }
        strip.cell_w = strip.frame_w * strip.scale + 2 * cell_pad;
        strip.cell_h = strip.frame_h * strip.scale + 2 * cell_pad + frame_label;
        const double rows = strip.aligned ? 1.0 : std::ceil(count / strip.columns);
        strip.height = rows * strip.cell_h + (rows - 1) * cell_gap;
    }
    layout.plot_x = margin + axis_label_width;
    layout.strip_y = margin + title_height;
    layout.plot_y = layout.strip_y + strip.height + (strip.height > 0 ? strip_gap : 0);
    layout.width = layout.plot_x + layout.plot_w + legend_gap + legend_width + margin;
    layout.height = layout.plot_y + layout.plot_h + time_label_height + margin;
    return layout;
}

// ------------------------------------------------------------- text

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // A value that rounds to zero reads as 0, whatever its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// Enough decimals to tell the ticks of a step apart.
int decimals_for(double step) {
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    return decimals;
}

// Seconds, or milliseconds for runs shorter than two seconds, with as many
// decimals as a step of `step_ms` needs: frames taken at the end of a
// vector a little after their time still read as that time.
std::string time_text(double ms, double run_ms, double step_ms) {
    if (run_ms < 2000.0) return fixed(ms, decimals_for(step_ms)) + " ms";
    return fixed(ms / 1000.0, decimals_for(step_ms / 1000.0)) + " s";
}

enum class Align { left, centre, right };

void text(cairo_t* cr, double x, double y, const std::string& words, double size,
          Align align = Align::left, bool bold = false) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, words.c_str(), &extents);
    double left = x;
    if (align == Align::centre) left = x - extents.x_advance / 2;
    if (align == Align::right) left = x - extents.x_advance;
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, words.c_str());
}

void grey(cairo_t* cr, double level, double alpha = 1.0) {
    cairo_set_source_rgba(cr, level, level, level, alpha);
}

void channel_colour(cairo_t* cr, int64_t channel) {
    const auto& c = palette[static_cast<size_t>(channel) % palette.size()];
    cairo_set_source_rgb(cr, c[0], c[1], c[2]);
    if (channel >= static_cast<int64_t>(palette.size())) {
        const double dashes[] = {6.0, 3.0};
        cairo_set_dash(cr, dashes, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// -------------------------------------------------------------- parts

void draw_title(cairo_t* cr, const RunResult& result) {
    grey(cr, 0.1);
    text(cr, margin, margin + 18,
         std::string(meter_class_name) + " metering " + result.source_label, 18, Align::left, true);
    const std::string facts =
        std::to_string(result.channels) + (result.channels == 1 ? " channel, " : " channels, ") +
        fixed(result.samplerate, result.samplerate == std::round(result.samplerate) ? 0 : 1) +
        " Hz, " + time_text(result.duration_ms, result.duration_ms, 10.0) + ", vector " +
        std::to_string(result.vector) + ", " +
        (result.linear ? "linear mode"
                       : "dB mode, display range " + fixed(result.range_low, 0) + " to " +
                             fixed(result.range_high, 0) + " dB");
    grey(cr, 0.35);
    text(cr, margin, margin + 40, facts, 12.5);
    if (result.frames.empty()) return;
    std::string caption = "Above: the meter as it painted itself";
    if (result.frames.size() > 1) {
        caption += " every " + time_text(result.every_ms, 2 * result.every_ms, result.every_ms);
    }
    if (result.channels > 1) {
        caption += std::string(", one bar per channel from ") +
                   (result.horizontal ? "top (0) to bottom" : "left (0) to right");
    }
    caption += ". Below: the level it reported for each channel.";
    text(cr, margin, margin + 58, caption, 12.5);
}

double time_x(const Layout& layout, const RunResult& result, double t_ms) {
    return layout.plot_x + layout.plot_w * t_ms / std::max(result.duration_ms, 1e-9);
}

void draw_frame(cairo_t* cr, const MeterFrame& frame, double cell_x, double cell_y,
                const Strip& strip, double run_ms, double every_ms) {
    const double w = frame.painting.rect.width * strip.scale;
    const double h = frame.painting.rect.height * strip.scale;
    // The patcher's box: what shows where the meter leaves pixels unpainted.
    grey(cr, 0.30);
    cairo_rectangle(cr, cell_x, cell_y, w + 2 * cell_pad, h + 2 * cell_pad);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, cell_x + cell_pad, cell_y + cell_pad);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_scale(cr, strip.scale, strip.scale);
    render(frame.painting, cr);
    cairo_restore(cr);
    grey(cr, 0.3);
    text(cr, cell_x + (w + 2 * cell_pad) / 2, cell_y + h + 2 * cell_pad + 12,
         time_text(frame.asked_ms, run_ms, every_ms), 10.5, Align::centre);
}

void draw_strip(cairo_t* cr, const RunResult& result, const Layout& layout) {
    const Strip& strip = layout.strip;
    for (size_t i = 0; i < result.frames.size(); ++i) {
        const MeterFrame& frame = result.frames[i];
        double x = 0, y = layout.strip_y;
        if (strip.aligned) {
            x = time_x(layout, result, frame.t_ms) - strip.cell_w / 2;
            // The last frame stands at the end of the run; keep it on the page.
            x = std::min(x, layout.width - margin - strip.cell_w);
        } else {
            const auto column = static_cast<double>(i % static_cast<size_t>(strip.columns));
            const auto row = static_cast<double>(i / static_cast<size_t>(strip.columns));
            x = layout.plot_x + column * (strip.cell_w + cell_gap);
            y += row * (strip.cell_h + cell_gap);
        }
        draw_frame(cr, frame, x, y, strip, result.duration_ms, result.every_ms);
        if (strip.aligned) {
            // A mark on the plot's top edge at the frame's time.
            const double mark = time_x(layout, result, frame.t_ms);
            grey(cr, 0.45);
            cairo_move_to(cr, mark - 4, layout.plot_y - 7);
            cairo_line_to(cr, mark + 4, layout.plot_y - 7);
            cairo_line_to(cr, mark, layout.plot_y - 1);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
}

struct Plot {
    Axis time;
    Axis level;
};

double level_y(const Layout& layout, const Axis& axis, double level) {
    const double clamped = std::clamp(level, axis.low, axis.high);
    return layout.plot_y + layout.plot_h * (axis.high - clamped) / (axis.high - axis.low);
}

void draw_axes(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot) {
    grey(cr, 1.0);
    cairo_rectangle(cr, layout.plot_x, layout.plot_y, layout.plot_w, layout.plot_h);
    cairo_fill(cr);

    cairo_set_line_width(cr, 1.0);
    const int level_decimals = decimals_for(plot.level.step);
    const double full_scale = result.linear ? 1.0 : 0.0;
    for (const double value : axis_ticks(plot.level)) {
        const double y = std::round(level_y(layout, plot.level, value)) + 0.5;
        const bool strong = std::fabs(value - full_scale) < 1e-9;
        grey(cr, strong ? 0.45 : 0.86);
        cairo_move_to(cr, layout.plot_x, y);
        cairo_line_to(cr, layout.plot_x + layout.plot_w, y);
        cairo_stroke(cr);
        grey(cr, 0.25);
        text(cr, layout.plot_x - 6, y + 4, fixed(value, level_decimals), 11, Align::right);
    }
    const int time_decimals = decimals_for(plot.time.step);
    for (const double value : axis_ticks(plot.time)) {
        const double x = std::round(time_x(layout, result, value * 1000.0)) + 0.5;
        grey(cr, 0.90);
        cairo_move_to(cr, x, layout.plot_y);
        cairo_line_to(cr, x, layout.plot_y + layout.plot_h);
        cairo_stroke(cr);
        grey(cr, 0.25);
        text(cr, x, layout.plot_y + layout.plot_h + 16, fixed(value, time_decimals), 11,
             Align::centre);
    }
    grey(cr, 0.35);
    cairo_rectangle(cr, layout.plot_x + 0.5, layout.plot_y + 0.5, layout.plot_w - 1,
                    layout.plot_h - 1);
    cairo_stroke(cr);

    grey(cr, 0.15);
    text(cr, layout.plot_x + layout.plot_w / 2, layout.plot_y + layout.plot_h + 36, "time (s)",
         12.5, Align::centre);
    cairo_save(cr);
    cairo_translate(cr, margin + 12, layout.plot_y + layout.plot_h / 2);
    cairo_rotate(cr, -std::numbers::pi / 2);
    text(cr, 0, 0, result.linear ? "reported level (linear amplitude)" : "reported level (dB)",
         12.5, Align::centre);
    cairo_restore(cr);
}

// One channel's trace from its column summaries: a level stands until the
// next report, and a column that holds several reports shows their whole
// range as a vertical stroke ending at the last.
void trace_columns(cairo_t* cr, const std::vector<PlotColumn>& columns, bool peaks,
                   const Layout& layout, const RunResult& result, const Plot& plot, double offset) {
    const double width = layout.plot_w / static_cast<double>(columns.size());
    bool started = false;
    double carried = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ColumnSpan& span = peaks ? columns[c].peak : columns[c].level;
        if (span.empty()) {
            continue;
        }
        const double x = layout.plot_x + width * static_cast<double>(c);
        const double high = level_y(layout, plot.level, span.highest) + offset;
        const double low = level_y(layout, plot.level, span.lowest) + offset;
        if (started) {
            cairo_line_to(cr, x, carried);
        } else {
            cairo_move_to(cr, x, high);
        }
        started = true;
        if (low != high) {
            cairo_line_to(cr, x, high);
            cairo_line_to(cr, x, low);
        }
        carried = level_y(layout, plot.level, span.last) + offset;
        cairo_line_to(cr, x, carried);
    }
    if (started) {
        cairo_line_to(cr, time_x(layout, result, result.duration_ms), carried);
    }
    cairo_stroke(cr);
}

void draw_levels(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot) {
    cairo_save(cr);
    cairo_rectangle(cr, layout.plot_x, layout.plot_y - 2, layout.plot_w, layout.plot_h + 4);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int64_t channel = 0; channel < result.plot.channel_count(); ++channel) {
        channel_colour(cr, channel);
        trace_columns(cr, result.plot.channel(channel), false, layout, result, plot, 0.0);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_restore(cr);

    if (!result.plot.any_reports()) {
        grey(cr, 0.4);
        text(cr, layout.plot_x + layout.plot_w / 2, layout.plot_y + layout.plot_h / 2,
             "the meter sent no reports", 14, Align::centre);
    }
}

void draw_legend(cairo_t* cr, const RunResult& result, const Layout& layout) {
    const double x = layout.plot_x + layout.plot_w + legend_gap;
    double y = layout.plot_y + 6;
    // Room for the heading, the note on silence and, if need be, a line
    // that counts the channels left out.
    const auto fitting = static_cast<int64_t>((layout.plot_h - 90) / legend_row);
    const int64_t shown = result.channels <= fitting + 1 ? result.channels : fitting;
    grey(cr, 0.15);
    text(cr, x, y + 8, "channel", 12, Align::left, true);
    y += legend_row + 4;
    cairo_set_line_width(cr, 2.5);
    for (int64_t channel = 0; channel < shown; ++channel) {
        channel_colour(cr, channel);
        cairo_move_to(cr, x, y + 4);
        cairo_line_to(cr, x + 26, y + 4);
        cairo_stroke(cr);
        grey(cr, 0.15);
        text(cr, x + 34, y + 8, std::to_string(channel), 12);
        y += legend_row;
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    if (shown < result.channels) {
        grey(cr, 0.35);
        text(cr, x, y + 8, "and " + std::to_string(result.channels - shown) + " more", 11.5);
        y += legend_row;
    }
    if (!result.linear) {
        grey(cr, 0.4);
        text(cr, x, layout.plot_y + layout.plot_h - 20, "silence (-999)", 10.5);
        text(cr, x, layout.plot_y + layout.plot_h - 6, "lies on the floor", 10.5);
    }
}

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::FILE*>(closure);
    return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS
                                                       : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool can_draw_run_picture() { return true; }

bool write_run_picture(const RunResult& result, std::FILE* out, std::string& error) {
    const Layout layout = lay_out(result);
    const int width = static_cast<int>(std::ceil(layout.width));
    const int height = static_cast<int>(std::ceil(layout.height));
    if (width > 32767 || height > 32767) {
        error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, too large; give fewer frames with --every";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.965, 0.965, 0.96);
    cairo_paint(cr);

    Plot plot;
    plot.time = time_axis(result.duration_ms / 1000.0);
    plot.level = result.linear ? linear_axis(result.plot.span())
                               : db_axis(result.range_low, result.range_high, result.plot.span());
    draw_title(cr, result);
    draw_strip(cr, result, layout);
    draw_axes(cr, result, layout, plot);
    draw_levels(cr, result, layout, plot);
    draw_legend(cr, result, layout);

    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png_stream(surface, write_to_file, out);
    }
    cairo_surface_destroy(surface);
    // The fonts the text used stay cached for the process otherwise; a run
    // draws one picture, so give them back (leak checkers see them too).
    cairo_debug_reset_static_data();
#if defined(MINIHOST_HAVE_FONTCONFIG)
    FcFini();
#endif
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

#else

bool can_draw_run_picture() { return false; }

bool write_run_picture(const RunResult&, std::FILE*, std::string& error) {
    error = "this build cannot draw pictures (it has no cairo)";
    return false;
}

#endif

}  // namespace minihost::cli
