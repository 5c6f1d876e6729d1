/*
 * Draws the plot of reported levels and held peaks against time, with its grid, labels and legend.
 * The time and level axes are chosen once per picture and shared by every row, so rows can be
 * compared by eye. Each channel arrives already summarised into columns, which are traced as a
 * stepped line within that channel's row. The layout decides whether channels share one plot,
 * slightly offset from each other, or have a row each, and the legend follows that choice.
 */
#include "run_picture_plot.hpp"

#if defined(MINIHOST_HAVE_CAIRO)

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "run_picture_pen.hpp"
#include "run_plot_scale.hpp"

namespace minihost::cli::picture {

namespace {

constexpr double legend_row = 18;
constexpr double shared_offset = 1.6;  // between neighbouring channels' lines
constexpr double level_line = 1.6;
constexpr double peak_line = 0.9;

// The time axis is in seconds, whereas time_x and the run's duration are in milliseconds, hence
// the factors of 1000 below.
struct Plot {
    Axis time;
    Axis level;
};

// Page y grows downwards, so the top of the axis maps to row.y. In a row at y 100 and 340 tall,
// with an axis from -60 to 0, a level of -15 lands at 100 + 340 * 15 / 60 = 185. Levels beyond the
// axis are held at its edge, which is how -999 ends up on the floor. The axis must have high above
// low, or this divides by zero.
double level_y(const Row& row, const Axis& axis, double level) {
    const double clamped = std::clamp(level, axis.low, axis.high);
    return row.y + row.h * (axis.high - clamped) / (axis.high - axis.low);
}

void draw_row_grid(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot,
                   const Row& row) {
    // The white background is filled first, so anything drawn in the row earlier would be lost.
    grey(cr, 1.0);
    cairo_rectangle(cr, layout.plot_x, row.y, layout.plot_w, row.h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    const int level_decimals = decimals_for(plot.level.step);
    // Full scale is amplitude 1 in linear mode and 0 dB otherwise; its grid line is drawn darker.
    const double full_scale = result.linear ? 1.0 : 0.0;
    const std::vector<double> ticks = axis_ticks(plot.level);
    const size_t every = label_every(plot.level, row.h, 12.0);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double value = ticks[i];
        // A line one pixel wide is sharp when centred on a half pixel; on a whole one it would
        // blur over two.
        const double y = std::round(level_y(row, plot.level, value)) + 0.5;
        const bool strong = std::fabs(value - full_scale) < 1e-9;
        // Thinned from full scale outwards; in a row, none on its edges,
        // where they would meet the next row's.
        const auto from_full = std::llround(std::fabs(value - full_scale) / plot.level.step);
        const bool on_edge = y < row.y + 6 || y > row.y + row.h - 6;
        // With every second tick labelled and a step of 10, the labels are 0, -20 and -40,
        // wherever the axis happens to start.
        const bool labelled =
            from_full % static_cast<long long>(every) == 0 && !(layout.rows && on_edge);
        // Narrow rows drop the line along with the label, except at full scale. A shared plot
        // keeps the line of each tick.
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
        // The pieces of one time line in all rows form a single path, stroked once below; the gaps
        // between rows stay empty.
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
        // The half-pixel inset keeps the border sharp and inside the row. It is stroked after the
        // grid, so it covers the ends of the grid lines.
        cairo_rectangle(cr, layout.plot_x + 0.5, row.y + 0.5, layout.plot_w - 1, row.h - 1);
    }
    cairo_stroke(cr);

    grey(cr, 0.15);
    text(cr, layout.plot_x + layout.plot_w / 2, bottom + 36, "time (s)", 12.5, Align::centre);
    cairo_save(cr);
    // The origin moves to the middle of the plot's height and turns a quarter anticlockwise, so
    // text centred on (0, 0) reads upwards. The restore undoes both for later drawing.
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
    // With no columns this value goes unused: the loop does not run and the final stroke has an
    // empty path.
    const double width = layout.plot_w / static_cast<double>(columns.size());
    bool started = false;
    double carried = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ColumnSpan& span = peaks ? columns[c].peak : columns[c].level;
        // A column without reports adds no point. The next one that has some draws the horizontal
        // line across the gap at the carried level.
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
        // If a column holds -30, -10 and -20 in that order, the line enters at the carried level,
        // goes to -10, down to -30 and back to -20, which is then carried on. A column with a
        // single value needs just the one step.
        if (low != high) {
            cairo_line_to(cr, x, high);
            cairo_line_to(cr, x, low);
        }
        carried = level_y(row, plot.level, static_cast<double>(span.last)) + offset;
        cairo_line_to(cr, x, carried);
    }
    if (started) {
        // The last report stands until the run ends, so its line is extended to that time.
        cairo_line_to(cr, time_x(layout, result, result.duration_ms), carried);
    }
    cairo_stroke(cr);
}

void draw_levels(cairo_t* cr, const RunResult& result, const Layout& layout, const Plot& plot) {
    cairo_save(cr);
    // The clip reaches 3 pixels past the plot above and below, because the offsets of a shared
    // plot move traces lying at the axis limits by up to 2.4 pixels.
    cairo_rectangle(cr, layout.plot_x, layout.plot_y - 3, layout.plot_w, layout.plot_h + 6);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Bounded by the channels the plot data holds as well as by those laid out, so the loop below
    // does not ask for a channel without data.
    const int64_t drawn =
        std::min(result.plot.channel_count(), layout.rows ? layout.row_count : result.channels);
    const auto offset = [&](int64_t channel) {
        if (layout.rows) {
            return 0.0;
        }
        // Offsets are centred on the true level: three channels get -1.6, 0 and 1.6 pixels, and a
        // single channel gets none. Rows need no offset, since nothing overlaps there.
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
    // Lifts the clip, so that the message below and the legend beside the plot are drawn in full.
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
    // channel_colour may have set a dash, which would show in the next lines stroked, such as the
    // key to level and held peak.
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
        // Separate rows get neither the heading nor the key; those belong to the shared plot.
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
    // Measured up from the plot's bottom. In dB mode the key sits 28 pixels higher, to leave room
    // for the two-line note on silence.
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

}  // namespace

void draw_plot(cairo_t* cr, const RunResult& result, const Layout& layout) {
    Plot plot;
    // Both axes must be set before anything is drawn, since grid and traces place levels by the
    // same one. The level axis takes account of the span of the reported data, and in dB mode of
    // the display range too.
    plot.time = time_axis(result.duration_ms / 1000.0);
    plot.level = result.linear ? linear_axis(result.plot.span())
                               : db_axis(result.range_low, result.range_high, result.plot.span());
    // The order matters: the grid paints the white backgrounds and would cover traces drawn before
    // it.
    draw_axes(cr, result, layout, plot);
    draw_levels(cr, result, layout, plot);
    draw_legend(cr, result, layout);
}

}  // namespace minihost::cli::picture

#endif
