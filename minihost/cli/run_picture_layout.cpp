#include "run_picture_layout.hpp"

#include <algorithm>
#include <cmath>

namespace minihost::cli::picture {

namespace {

constexpr double title_height = 72;
constexpr double axis_label_width = 64;  // level labels and the axis title
constexpr double time_label_height = 46;
constexpr double legend_width = 118;
constexpr double narrowest_plot = 900;
constexpr double widest_plot = 1800;
constexpr double frame_label = 16;  // the time under each frame
constexpr double strip_gap = 14;    // between filmstrip and plot
constexpr double largest_frame_scale = 3;
constexpr double tallest_grid = 440;
constexpr double smallest_grid_scale = 0.4;
// Up to this many channels share one plot, each drawn a little offset so
// that channels at the same level lie side by side; more get a row each.
constexpr int64_t most_shared_channels = 4;
constexpr double rows_height = 420;  // all rows together, as far as they fit
constexpr double lowest_row = 18;
constexpr double highest_row = 70;

}  // namespace

Row plot_row(const Layout& layout, int64_t channel) {
    if (!layout.rows) {
        return {layout.plot_y, layout.plot_h};
    }
    return {layout.plot_y + static_cast<double>(channel) * (layout.row_h + row_gap), layout.row_h};
}

bool has_strip_scale(const RunResult& result) {
    return !result.frames.empty() && result.range_low < 0 && result.range_high > 0;
}

namespace {

// What each frame's cell holds under the frame: a horizontal meter's scale
// runs along its bars, so it stands under every frame, above the time.
double under_frame(const RunResult& result) {
    return frame_label + (result.horizontal && has_strip_scale(result) ? ruler_height : 0);
}

}  // namespace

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

double time_x(const Layout& layout, const RunResult& result, double t_ms) {
    return layout.plot_x + layout.plot_w * t_ms / std::max(result.duration_ms, 1e-9);
}

}  // namespace minihost::cli::picture
