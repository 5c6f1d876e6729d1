// The axes of the level plot in a run's picture: round steps and ranges
// that a reader takes in at a glance.
#pragma once

#include <vector>

#include "run_report.hpp"

namespace minihost::cli {

struct Axis {
    double low;
    double high;
    double step;  // distance between grid lines, from `low`
};

// Time axis from 0 to `duration_s`, with a step of 1, 2 or 5 times a power
// of ten giving at most about ten labels.
Axis time_axis(double duration_s);

// Level axis in dB: the display range, widened to hold every reported level
// above the silence floor, on a step of 1, 2, 3, 5, 6, 10, 20 or 50 dB with
// at most about a dozen lines. Silence (-999) does not widen it.
Axis db_axis(double range_low, double range_high, const std::vector<LevelReport>& reports);

// Level axis for linear amplitudes: from 0 to at least 1 (full scale), on a
// step of 0.1, 0.2, 0.25 or 0.5 times a power of ten.
Axis linear_axis(const std::vector<LevelReport>& reports);

// The grid values of an axis, low to high.
std::vector<double> axis_ticks(const Axis& axis);

}  // namespace minihost::cli
