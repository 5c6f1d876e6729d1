#include "run_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "command_class.hpp"
#include "png_writer.hpp"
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
constexpr double cell_pad = 4;       // the box backdrop around each frame
constexpr double cell_gap = 6;       // between neighbouring frames
constexpr double frame_label = 16;   // the time under each frame
constexpr double ruler_height = 17;  // the level scale under a horizontal frame
constexpr double strip_gap = 14;     // between filmstrip and plot
constexpr double largest_frame_scale = 3;
constexpr double legend_row = 18;
constexpr double tallest_grid = 440;
constexpr double smallest_grid_scale = 0.4;
// Up to this many channels share one plot, each drawn a little offset so
// that channels at the same level lie side by side; more get a row each.
constexpr int64_t most_shared_channels = 4;
constexpr double shared_offset = 1.6;  // between neighbouring channels' lines
constexpr double rows_height = 420;    // all rows together, as far as they fit
constexpr double lowest_row = 18;
constexpr double highest_row = 70;
constexpr double row_gap = 8;
constexpr double level_line = 1.6;
constexpr double peak_line = 0.9;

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
    bool rows = false;  // one plot row per channel
    double row_h = plot_height;
    int64_t row_count = 1;
};

// The vertical extent of one plot row: the whole plot when channels share it.
struct Row {
    double y, h;
};

Row plot_row(const Layout& layout, int64_t channel) {
    if (!layout.rows) {
        return {layout.plot_y, layout.plot_h};
    }
    return {layout.plot_y + static_cast<double>(channel) * (layout.row_h + row_gap), layout.row_h};
}

// Whether the frames get a level scale: the display range must hold 0 dB
// for the meter to draw its bar area below it.
bool has_strip_scale(const RunResult& result) {
    return !result.frames.empty() && result.range_low < 0 && result.range_high > 0;
}

// What each frame's cell holds under the frame: a horizontal meter's scale
// runs along its bars, so it stands under every frame, above the time.
double under_frame(const RunResult& result) {
    return frame_label + (result.horizontal && has_strip_scale(result) ? ruler_height : 0);
}

Layout lay_out(const RunResult& result) {
    Layout layout;
    Strip& strip = layout.strip;
    const double below = under_frame(result);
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
            if (count < 2 || !(last > first)) {
                return wanted;
            }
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
                return rows * (strip.frame_h * fits(columns) + 2 * cell_pad + below) +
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
        strip.cell_h = strip.frame_h * strip.scale + 2 * cell_pad + below;
        const double rows = strip.aligned ? 1.0 : std::ceil(count / strip.columns);
        strip.height = rows * strip.cell_h + (rows - 1) * cell_gap;
    }
    layout.plot_x = margin + axis_label_width;
    if (result.channels > most_shared_channels) {
        layout.rows = true;
        layout.row_count = result.channels;
        const auto rows = static_cast<double>(result.channels);
        layout.row_h =
            std::clamp((rows_height - (rows - 1) * row_gap) / rows, lowest_row, highest_row);
        layout.plot_h = rows * layout.row_h + (rows - 1) * row_gap;
    }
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
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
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
    if (run_ms < 2000.0) {
        return fixed(ms, decimals_for(step_ms)) + " ms";
    }
    return fixed(ms / 1000.0, decimals_for(step_ms / 1000.0)) + " s";
}

enum class Align { left, centre, right };

void text(cairo_t* cr, double x, double y, const std::string& words, double size,
          Align align = Align::left, bool bold = false) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    double left = x;
    // Only a centred or right-aligned text needs its width.
    if (align != Align::left) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, words.c_str(), &extents);
        left = align == Align::centre ? x - extents.x_advance / 2 : x - extents.x_advance;
    }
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
    if (result.frames.empty()) {
        return;
    }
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

// Every `nth` tick is labelled, so that labels `room` pixels tall do not
// touch.
size_t label_every(const Axis& axis, double height, double room) {
    const double per_tick = height * axis.step / std::max(axis.high - axis.low, 1e-12);
    return static_cast<size_t>(std::max(1.0, std::ceil(room / std::max(per_tick, 1e-9))));
}

void draw_frame(cairo_t* cr, const MeterFrame& frame, double cell_x, double cell_y,
                const Strip& strip, double run_ms, double every_ms, double ruler, bool labelled) {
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
    if (labelled) {
        grey(cr, 0.3);
        text(cr, cell_x + (w + 2 * cell_pad) / 2, cell_y + h + 2 * cell_pad + ruler + 12,
             time_text(frame.asked_ms, run_ms, every_ms), 10.5, Align::centre);
    }
}

double text_width(cairo_t* cr, const std::string& words, double size) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, words.c_str(), &extents);
    return extents.x_advance;
}

// Every how many frames a time label fits beside its neighbours.
size_t frame_label_every(cairo_t* cr, const RunResult& result, const Layout& layout) {
    const Strip& strip = layout.strip;
    double widest = 0;
    for (const MeterFrame& frame : result.frames) {
        widest = std::max(
            widest,
            text_width(cr, time_text(frame.asked_ms, result.duration_ms, result.every_ms), 10.5));
    }
    double pitch = strip.cell_w + cell_gap;
    if (strip.aligned && result.frames.size() > 1) {
        for (size_t i = 1; i < result.frames.size(); ++i) {
            pitch = std::min(pitch, layout.plot_w *
                                        (result.frames[i].t_ms - result.frames[i - 1].t_ms) /
                                        std::max(result.duration_ms, 1e-9));
        }
    }
    return static_cast<size_t>(std::max(1.0, std::ceil((widest + 8) / std::max(pitch, 1e-9))));
}

// Where the meter draws a level along its bars, from the base: the bar
// area holds the range up to full scale, the clip area above it the overs.
struct BarScale {
    double bar_top, bar_bottom, clip_length;
};

BarScale bar_scale(const RunResult& result, double box_height) {
    const double clip_length = result.clip_size == 1 ? 15.0 : result.clip_size == 2 ? 0.0 : 9.0;
    return {clip_length + 1, std::trunc(box_height), clip_length};
}

// The box-local height of `level` in a vertical meter.
double bar_y(const RunResult& result, const BarScale& bar, double level) {
    if (result.linear) {
        return bar.bar_top + (1 - level) * (bar.bar_bottom - bar.bar_top);
    }
    if (level < 0) {
        const double t = (level - result.range_low) / -result.range_low;
        return bar.bar_top + (1 - t) * (bar.bar_bottom - bar.bar_top);
    }
    return (1 - level / result.range_high) * bar.clip_length;
}

// A level scale left of each row of frames, for vertical meters, where
// every frame shares the same heights.
void draw_strip_scale(cairo_t* cr, const RunResult& result, const Layout& layout) {
    const Strip& strip = layout.strip;
    if (result.horizontal || !has_strip_scale(result)) {
        return;
    }
    const BarScale bar = bar_scale(result, strip.frame_h);
    std::vector<std::pair<double, std::string>> marks;
    if (result.linear) {
        for (const double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            marks.emplace_back(v, fixed(v, 2));
        }
    } else {
        const Axis axis = db_axis(result.range_low, 0.0, LevelSpan{});
        const size_t every = label_every(axis, (bar.bar_bottom - bar.bar_top) * strip.scale, 12.0);
        for (const double value : axis_ticks(axis)) {
            const auto from_top = std::llround(-value / axis.step);
            if (value >= result.range_low && from_top % static_cast<long long>(every) == 0) {
                marks.emplace_back(value, fixed(value, decimals_for(axis.step)));
            }
        }
        if (bar.clip_length * strip.scale >= 12) {
            marks.emplace_back(result.range_high, "+" + fixed(result.range_high, 0));
        }
    }
    const double rows =
        strip.aligned ? 1.0 : std::ceil(static_cast<double>(result.frames.size()) / strip.columns);
    const double right = layout.plot_x - 4;
    cairo_set_line_width(cr, 1.0);
    for (double r = 0; r < rows; ++r) {
        const double top = layout.strip_y + r * (strip.cell_h + cell_gap) + cell_pad;
        for (const auto& [value, label] : marks) {
            const double y = std::round(top + bar_y(result, bar, value) * strip.scale) + 0.5;
            grey(cr, 0.45);
            cairo_move_to(cr, right - 4, y);
            cairo_line_to(cr, right, y);
            cairo_stroke(cr);
            grey(cr, 0.25);
            text(cr, right - 7, y + 3.5, label, 9.5, Align::right);
        }
        grey(cr, 0.45);
        cairo_move_to(cr, right + 0.5,
                      std::round(top + bar_y(result, bar, marks.front().first) * strip.scale));
        cairo_line_to(cr, right + 0.5,
                      std::round(top + bar_y(result, bar, marks.back().first) * strip.scale));
        cairo_stroke(cr);
    }
    grey(cr, 0.35);
    text(cr, right - 7, layout.strip_y - 4, result.linear ? "level" : "dB", 9.5, Align::right);
}

// The bar area of a horizontal meter runs from its base up to one pixel
// short of the box's last column less the clip area, which follows it
// after a one-pixel gap.
double bar_length(const RunResult& result, double box_width) {
    return std::trunc(std::max(box_width, 0.0) - 1) - 1 - bar_scale(result, 0).clip_length;
}

// The box-local distance from a horizontal bar's base to the end of its lit
// part at `level`, in the whole pixels the meter fills.
double bar_x(const RunResult& result, double box_width, double level) {
    const double clip_length = bar_scale(result, 0).clip_length;
    const double length = bar_length(result, box_width);
    if (result.linear || level < 0) {
        const double low = result.range_low;
        const double fraction = result.linear ? std::clamp(level, 0.0, 1.0)
                                              : std::clamp((level - low) * (-1 / low), 0.0, 1.0);
        return length - std::floor((1 - fraction) * length);
    }
    return length + 1 + std::min(level / result.range_high, 1.0) * clip_length;
}

struct RulerMark {
    double value;
    std::string label;
    bool labelled;
    double width = 0;  // of the label, the same under every frame
};

constexpr double ruler_font = 9;

void measure_labels(cairo_t* cr, std::vector<RulerMark>& marks) {
    for (RulerMark& mark : marks) {
        mark.width = text_width(cr, mark.label, ruler_font);
    }
}

// The marks along a horizontal frame `length` pixels long on the page:
// a tick on every step, labels on every step that leaves room for them,
// counted from full scale, which is always labelled.
std::vector<RulerMark> ruler_marks(cairo_t* cr, const RunResult& result, double length) {
    std::vector<RulerMark> marks;
    if (result.linear) {
        const Axis axis{0.0, 1.0, 0.25};
        const double pitch = length * axis.step;
        const double room = text_width(cr, "0.00", ruler_font) + 6;
        const auto every = static_cast<long long>(std::max(1.0, std::ceil(room / pitch)));
        for (const double value : axis_ticks(axis)) {
            const auto from_top = std::llround((1 - value) / axis.step);
            marks.push_back({value, fixed(value, 2), from_top % every == 0});
        }
        measure_labels(cr, marks);
        return marks;
    }
    const Axis axis = db_axis(result.range_low, 0.0, LevelSpan{});
    const double pitch = length * axis.step / -result.range_low;
    double widest = 0;
    for (const double value : axis_ticks(axis)) {
        widest =
            std::max(widest, text_width(cr, fixed(value, decimals_for(axis.step)), ruler_font));
    }
    const auto every =
        static_cast<long long>(std::max(1.0, std::ceil((widest + 6) / std::max(pitch, 1e-9))));
    for (const double value : axis_ticks(axis)) {
        if (value >= result.range_low) {
            const auto from_top = std::llround(-value / axis.step);
            marks.push_back({value, fixed(value, decimals_for(axis.step)), from_top % every == 0});
        }
    }
    if (bar_scale(result, 0).clip_length > 0) {
        marks.push_back({result.range_high, "+" + fixed(result.range_high, 0), true});
    }
    measure_labels(cr, marks);
    return marks;
}

// A level scale under one horizontal frame drawn at (`cell_x`, `cell_y`):
// each tick stands under the last column a bar at its level lights, and a
// label that would touch a label already drawn, or leave the cell, is left
// out. Full scale is drawn first so that it is the one kept.
void draw_frame_ruler(cairo_t* cr, const RunResult& result, const MeterFrame& frame,
                      const std::vector<RulerMark>& marks, double cell_x, double cell_y,
                      const Strip& strip) {
    const double left = cell_x + cell_pad;
    const double top = cell_y + frame.painting.rect.height * strip.scale + 2 * cell_pad + 1;
    const double cell_right = cell_x + frame.painting.rect.width * strip.scale + 2 * cell_pad;
    const auto column = [&](double value) {
        return std::round(left + bar_x(result, frame.painting.rect.width, value) * strip.scale) - 1;
    };
    grey(cr, 0.45);
    const double first = column(marks.front().value);
    const double last = column(marks.back().value);
    cairo_rectangle(cr, first, top, last - first + 1, 1);
    cairo_fill(cr);
    std::vector<std::pair<double, double>> taken;  // label extents already drawn
    const auto place = [&](const RulerMark& mark) {
        const double x = column(mark.value);
        const double width = mark.width;
        double from = x + 0.5 - width / 2;
        from = std::clamp(from, cell_x, std::max(cell_x, cell_right - width));
        const double to = from + width;
        for (const auto& [a, b] : taken) {
            if (from < b + 4 && a < to + 4) {
                return;
            }
        }
        taken.emplace_back(from, to);
        grey(cr, 0.25);
        text(cr, from, top + 13, mark.label, ruler_font);
    };
    for (const RulerMark& mark : marks) {
        grey(cr, 0.45);
        cairo_rectangle(cr, column(mark.value), top, 1, mark.labelled ? 4 : 2);
        cairo_fill(cr);
    }
    const double full_scale = result.linear ? 1.0 : 0.0;
    for (const RulerMark& mark : marks) {
        if (mark.value == full_scale) {
            place(mark);
        }
    }
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
        if (mark->labelled && mark->value != full_scale) {
            place(*mark);
        }
    }
}

void draw_strip(cairo_t* cr, const RunResult& result, const Layout& layout) {
    const Strip& strip = layout.strip;
    draw_strip_scale(cr, result, layout);
    const bool ruled = result.horizontal && has_strip_scale(result);
    const std::vector<RulerMark> marks =
        ruled ? ruler_marks(cr, result, bar_length(result, strip.frame_w) * strip.scale)
              : std::vector<RulerMark>{};
    const double ruler = ruled ? ruler_height : 0;
    const size_t every = frame_label_every(cr, result, layout);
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
        // The last frame always says when the run ended.
        const bool labelled = (i + 1) % every == 0 || i + 1 == result.frames.size();
        draw_frame(cr, frame, x, y, strip, result.duration_ms, result.every_ms, ruler,
                   labelled && !(i + 1 != result.frames.size() &&
                                 result.frames.size() - 1 - i < every && strip.aligned));
        if (ruled && !marks.empty()) {
            draw_frame_ruler(cr, result, frame, marks, x, y, strip);
            if (i == 0) {
                // The unit once, left of the first scale, where a vertical
                // meter's scale has it above.
                grey(cr, 0.35);
                text(cr, std::min(x, layout.plot_x) - 6,
                     y + frame.painting.rect.height * strip.scale + 2 * cell_pad + 14,
                     result.linear ? "level" : "dB", 9.5, Align::right);
            }
        }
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

double level_y(const Row& row, const Axis& axis, double level) {
    const double clamped = std::clamp(level, axis.low, axis.high);
    return row.y + row.h * (axis.high - clamped) / (axis.high - axis.low);
}

void draw_row_grid(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot,
                   const Row& row) {
    grey(cr, 1.0);
    cairo_rectangle(cr, layout.plot_x, row.y, layout.plot_w, row.h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    const int level_decimals = decimals_for(plot.level.step);
    const double full_scale = result.linear ? 1.0 : 0.0;
    const std::vector<double> ticks = axis_ticks(plot.level);
    const size_t every = label_every(plot.level, row.h, 12.0);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double value = ticks[i];
        const double y = std::round(level_y(row, plot.level, value)) + 0.5;
        const bool strong = std::fabs(value - full_scale) < 1e-9;
        // Thinned from full scale outwards; in a row, none on its edges,
        // where they would meet the next row's.
        const auto from_full = std::llround(std::fabs(value - full_scale) / plot.level.step);
        const bool on_edge = y < row.y + 6 || y > row.y + row.h - 6;
        const bool labelled =
            from_full % static_cast<long long>(every) == 0 && !(layout.rows && on_edge);
        if (!labelled && !strong && layout.rows) {
            continue;
        }
        grey(cr, strong ? 0.45 : 0.86);
        cairo_move_to(cr, layout.plot_x, y);
        cairo_line_to(cr, layout.plot_x + layout.plot_w, y);
        cairo_stroke(cr);
        if (labelled) {
            grey(cr, 0.25);
            text(cr, layout.plot_x - 6, y + 4, fixed(value, level_decimals), layout.rows ? 9.5 : 11,
                 Align::right);
        }
    }
}

void draw_axes(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot) {
    for (int64_t r = 0; r < layout.row_count; ++r) {
        draw_row_grid(cr, result, layout, plot, plot_row(layout, r));
    }
    const int time_decimals = decimals_for(plot.time.step);
    const double bottom = layout.plot_y + layout.plot_h;
    for (const double value : axis_ticks(plot.time)) {
        const double x = std::round(time_x(layout, result, value * 1000.0)) + 0.5;
        grey(cr, 0.90);
        for (int64_t r = 0; r < layout.row_count; ++r) {
            const Row row = plot_row(layout, r);
            cairo_move_to(cr, x, row.y);
            cairo_line_to(cr, x, row.y + row.h);
        }
        cairo_stroke(cr);
        grey(cr, 0.25);
        text(cr, x, bottom + 16, fixed(value, time_decimals), 11, Align::centre);
    }
    grey(cr, 0.35);
    for (int64_t r = 0; r < layout.row_count; ++r) {
        const Row row = plot_row(layout, r);
        cairo_rectangle(cr, layout.plot_x + 0.5, row.y + 0.5, layout.plot_w - 1, row.h - 1);
    }
    cairo_stroke(cr);

    grey(cr, 0.15);
    text(cr, layout.plot_x + layout.plot_w / 2, bottom + 36, "time (s)", 12.5, Align::centre);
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
                   const Layout& layout, const RunResult& result, const Plot& plot, const Row& row,
                   double offset) {
    const double width = layout.plot_w / static_cast<double>(columns.size());
    bool started = false;
    double carried = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ColumnSpan& span = peaks ? columns[c].peak : columns[c].level;
        if (span.empty()) {
            continue;
        }
        const double x = layout.plot_x + width * static_cast<double>(c);
        const double high = level_y(row, plot.level, static_cast<double>(span.highest)) + offset;
        const double low = level_y(row, plot.level, static_cast<double>(span.lowest)) + offset;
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
        carried = level_y(row, plot.level, static_cast<double>(span.last)) + offset;
        cairo_line_to(cr, x, carried);
    }
    if (started) {
        cairo_line_to(cr, time_x(layout, result, result.duration_ms), carried);
    }
    cairo_stroke(cr);
}

// A held peak is drawn darker than its channel's level line, so that it
// shows where the two meet as well as where they part.
void peak_colour(cairo_t* cr, int64_t channel) {
    const auto& c = palette[static_cast<size_t>(channel) % palette.size()];
    cairo_set_source_rgb(cr, c[0] * 0.55, c[1] * 0.55, c[2] * 0.55);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void draw_levels(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot) {
    cairo_save(cr);
    cairo_rectangle(cr, layout.plot_x, layout.plot_y - 3, layout.plot_w, layout.plot_h + 6);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const int64_t drawn =
        std::min(result.plot.channel_count(), layout.rows ? layout.row_count : result.channels);
    const auto offset = [&](int64_t channel) {
        if (layout.rows) {
            return 0.0;
        }
        const double middle = static_cast<double>(std::max<int64_t>(result.channels, 1) - 1) / 2;
        return (static_cast<double>(channel) - middle) * shared_offset;
    };
    // Every level first, then every held peak over them.
    for (const bool peaks : {false, true}) {
        cairo_set_line_width(cr, peaks ? peak_line : level_line);
        for (int64_t channel = 0; channel < drawn; ++channel) {
            if (peaks) {
                peak_colour(cr, channel);
            } else {
                channel_colour(cr, channel);
            }
            trace_columns(cr, result.plot.channel(channel), peaks, layout, result, plot,
                          plot_row(layout, channel), offset(channel));
        }
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_restore(cr);

    if (!result.plot.any_reports()) {
        grey(cr, 0.4);
        text(cr, layout.plot_x + layout.plot_w / 2, layout.plot_y + layout.plot_h / 2,
             "the meter sent no reports", 14, Align::centre);
    }
}

std::string channel_name(const RunResult& result, int64_t channel) {
    return std::to_string(channel) + (result.plot.silent(channel, result.linear) ? " silent" : "");
}

void legend_swatch(cairo_t* cr, int64_t channel, double x, double y) {
    cairo_set_line_width(cr, 2.5);
    channel_colour(cr, channel);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + 26, y);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void draw_legend(cairo_t* cr, const RunResult& result, const Layout& layout) {
    const double x = layout.plot_x + layout.plot_w + legend_gap;
    if (layout.rows) {
        // Each row names its channel beside it.
        for (int64_t channel = 0; channel < layout.row_count; ++channel) {
            const Row row = plot_row(layout, channel);
            const double middle = row.y + row.h / 2;
            legend_swatch(cr, channel, x, middle);
            grey(cr, 0.15);
            text(cr, x + 34, middle + 4, channel_name(result, channel), 11.5);
        }
        return;
    }
    double y = layout.plot_y + 6;
    // Room for the heading, the key to the held peak, the note on silence
    // and, if need be, a line that counts the channels left out.
    const auto fitting = static_cast<int64_t>((layout.plot_h - 130) / legend_row);
    const int64_t shown = result.channels <= fitting + 1 ? result.channels : fitting;
    grey(cr, 0.15);
    text(cr, x, y + 8, "channel", 12, Align::left, true);
    y += legend_row + 4;
    for (int64_t channel = 0; channel < shown; ++channel) {
        legend_swatch(cr, channel, x, y + 4);
        grey(cr, 0.15);
        text(cr, x + 34, y + 8, channel_name(result, channel), 12);
        y += legend_row;
    }
    if (shown < result.channels) {
        grey(cr, 0.35);
        text(cr, x, y + 8, "and " + std::to_string(result.channels - shown) + " more", 11.5);
    }
    const double key_y = layout.plot_y + layout.plot_h - (result.linear ? 34 : 62);
    cairo_set_line_width(cr, level_line);
    grey(cr, 0.55);
    cairo_move_to(cr, x, key_y);
    cairo_line_to(cr, x + 26, key_y);
    cairo_stroke(cr);
    cairo_set_line_width(cr, peak_line);
    grey(cr, 0.1);
    cairo_move_to(cr, x, key_y + 14);
    cairo_line_to(cr, x + 26, key_y + 14);
    cairo_stroke(cr);
    grey(cr, 0.4);
    text(cr, x + 32, key_y + 4, "level", 10.5);
    text(cr, x + 32, key_y + 18, "held peak", 10.5);
    if (!result.linear) {
        text(cr, x, layout.plot_y + layout.plot_h - 20, "silence (-999)", 10.5);
        text(cr, x, layout.plot_y + layout.plot_h - 6, "lies on the floor", 10.5);
    }
}

#if !defined(MINIHOST_HAVE_PNG)
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::FILE*>(closure);
    return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS
                                                       : CAIRO_STATUS_WRITE_ERROR;
}
#endif

// Encodes the drawn surface to `out`: through our own encoder where the
// build has libpng, which is several times faster than cairo's.
bool write_surface(cairo_surface_t* surface, std::FILE* out, std::string& error) {
#if defined(MINIHOST_HAVE_PNG)
    cairo_surface_flush(surface);
    PixelRows pixels;
    pixels.data = cairo_image_surface_get_data(surface);
    pixels.width = cairo_image_surface_get_width(surface);
    pixels.height = cairo_image_surface_get_height(surface);
    pixels.stride = cairo_image_surface_get_stride(surface);
    return write_png(out, pixels, error);
#else
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, write_to_file, out);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
#endif
}

// The fonts the text used stay cached for the process; leak checkers see
// them unless they are given back. Giving them back after every picture
// made the next one set the font configuration up again from its files,
// about 6 ms a picture, so they go once, as the process ends.
void release_fonts() {
    cairo_debug_reset_static_data();
#if defined(MINIHOST_HAVE_FONTCONFIG)
    FcFini();
#endif
}

void release_fonts_at_exit() {
    static const bool registered = std::atexit(release_fonts) == 0;
    (void)registered;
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

    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    std::string why = status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
    const bool written = status == CAIRO_STATUS_SUCCESS && write_surface(surface, out, why);
    cairo_surface_destroy(surface);
    release_fonts_at_exit();
    if (!written) {
        error = "cannot draw the picture: " + why;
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
