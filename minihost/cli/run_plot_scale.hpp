// The axes of the level plot in a run's picture: round steps and ranges
// that a reader takes in at a glance.
#pragma once

#include <vector>

#include "run_report.hpp"

namespace minihost::cli {

// What the reports reached, as the level axes need it: the lowest and
// highest decibel level above the silence floor, and the highest finite
// level of any kind (for the linear axis).
class LevelSpan {
public:
    void take(double level);
    bool has_db() const { return db_low_ <= db_high_; }
    double db_low() const { return db_low_; }
    double db_high() const { return db_high_; }
    bool has_finite() const { return has_finite_; }
    double highest_finite() const { return highest_finite_; }

private:
    double db_low_ = 1.0, db_high_ = -1.0;
    bool has_finite_ = false;
    double highest_finite_ = 0.0;
};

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
Axis db_axis(double range_low, double range_high, const LevelSpan& span);

// Level axis for linear amplitudes: from 0 to at least 1 (full scale), on a
// step of 0.1, 0.2, 0.25 or 0.5 times a power of ten.
Axis linear_axis(const std::vector<LevelReport>& reports);
Axis linear_axis(const LevelSpan& span);

// The grid values of an axis, low to high.
std::vector<double> axis_ticks(const Axis& axis);

}  // namespace minihost::cli
