// Where the parts of a run's picture stand: the filmstrip of the meter's
// frames, in one row at their times or in a grid, and the plot below it,
// one row per channel or shared by a few.
#pragma once

#include <cstdint>

#include "run_session.hpp"

namespace minihost::cli::picture {

inline constexpr double margin = 20;
inline constexpr double legend_gap = 18;
inline constexpr double plot_height = 340;
inline constexpr double cell_pad = 4;       // the box backdrop around each frame
inline constexpr double cell_gap = 6;       // between neighbouring frames
inline constexpr double ruler_height = 17;  // the level scale under a horizontal frame
inline constexpr double row_gap = 8;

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

Row plot_row(const Layout& layout, int64_t channel);

// Whether the frames get a level scale: the display range must hold 0 dB
// for the meter to draw its bar area below it.
bool has_strip_scale(const RunResult& result);

Layout lay_out(const RunResult& result);

// The page's x of a time of the run.
double time_x(const Layout& layout, const RunResult& result, double t_ms);

}  // namespace minihost::cli::picture
