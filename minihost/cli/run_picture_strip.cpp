#include "run_picture_strip.hpp"

#if defined(MINIHOST_HAVE_CAIRO)

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "run_picture_pen.hpp"
#include "run_plot_scale.hpp"

namespace minihost::cli::picture {

namespace {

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

}  // namespace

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

}  // namespace minihost::cli::picture

#endif
