/*
 * Turns display ranges and reported levels into axes with round steps. LevelSpan gathers the
 * extremes, step_from picks the grid step, and axis_ticks lists the values to draw. The overloads
 * that take reports fold them into a LevelSpan first.
 */
#include "run_plot_scale.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace minihost::cli {

namespace {

// The meter reports silence as -999 dB, and nothing it shows lies below
// the silence floor of -100 dB.
constexpr double silence_floor_db = -100.0;
constexpr double most_lines = 10.0;
// A decibel grid may be a little denser: its labels are short.
constexpr double most_db_lines = 12.0;

// Returns the first step that cuts `span` into at most `lines` intervals, so the factors must
// ascend. When none fits, the decade grows tenfold; this ends only for a finite span.
double step_from(double span, double lines, double decade, std::initializer_list<double> factors) {
    while (true) {
        for (const double factor : factors) {
            if (span / (factor * decade) <= lines) {
                return factor * decade;
            }
        }
        decade *= 10.0;
    }
}

LevelSpan span_of(const std::vector<LevelReport>& reports) {
    LevelSpan span;
    for (const LevelReport& report : reports) {
        span.take(report.level);
    }
    return span;
}

}  // namespace

void LevelSpan::take(double level) {
    if (!std::isfinite(level)) {
        return;
    }
    highest_finite_ = has_finite_ ? std::max(highest_finite_, level) : level;
    has_finite_ = true;
    // Silence at -999 has already counted towards the highest finite level, but must not stretch
    // the decibel range.
    if (level < silence_floor_db) {
        return;
    }
    if (has_db()) {
        db_low_ = std::min(db_low_, level);
        db_high_ = std::max(db_high_, level);
    } else {
        db_low_ = db_high_ = level;
    }
}

Axis db_axis(double range_low, double range_high, const std::vector<LevelReport>& reports) {
    return db_axis(range_low, range_high, span_of(reports));
}

Axis db_axis(double range_low, double range_high, const LevelSpan& span) {
    double low = std::isfinite(range_low) ? range_low : -70.0;
    double high = std::isfinite(range_high) ? range_high : 6.0;
    if (span.has_db()) {
        low = std::min(low, span.db_low());
        high = std::max(high, span.db_high());
    }
    // An empty or reversed range becomes 1 dB wide, because the step search needs a positive span.
    if (!(high > low)) {
        high = low + 1.0;
    }
    const double step =
        step_from(high - low, most_db_lines, 1.0, {1.0, 2.0, 3.0, 5.0, 6.0, 10.0, 20.0, 50.0});
    // Both ends move outward to multiples of the step: -70 to 6 spans 76, takes step 10 and
    // becomes -70 to 10.
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

Axis linear_axis(const std::vector<LevelReport>& reports) { return linear_axis(span_of(reports)); }

Axis linear_axis(const LevelSpan& span) {
    const double high = span.has_finite() ? std::max(1.0, span.highest_finite()) : 1.0;
    const double decade = std::pow(10.0, std::floor(std::log10(high)));
    const double step = step_from(high, most_lines, decade, {0.1, 0.2, 0.25, 0.5, 1.0});
    // A highest level of 1.3 takes step 0.2 and ends at 1.4. The small subtraction keeps a
    // rounding error from adding a whole step.
    return {0.0, std::ceil(high / step - 1e-9) * step, step};
}

Axis time_axis(double duration_s) {
    const double span = duration_s > 0 && std::isfinite(duration_s) ? duration_s : 1.0;
    // For 30 s the decade is 1 and the step 5. The axis ends at the duration itself, not at a
    // multiple of the step.
    const double decade = std::pow(10.0, std::floor(std::log10(span / most_lines)));
    return {0.0, span, step_from(span, most_lines, decade, {1.0, 2.0, 5.0})};
}

std::vector<double> axis_ticks(const Axis& axis) {
    std::vector<double> ticks;
    if (!(axis.step > 0)) {
        return ticks;
    }
    // The tolerance keeps the last tick when the division lands just under a whole number.
    const double lines = std::floor((axis.high - axis.low) / axis.step + 1e-9);
    for (double i = 0; i <= lines; ++i) {
        ticks.push_back(axis.low + i * axis.step);
    }
    return ticks;
}

}  // namespace minihost::cli
