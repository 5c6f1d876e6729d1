/*
 * Reduces the reports of each channel to a fixed row of time columns. One pass through add() files
 * a report into its column and updates the overall level span, the channel's loudest level and the
 * report count, which the readers then use without going back to the reports.
 */
#include "run_plot_columns.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace minihost::cli {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// The bounds start inverted, so the first value taken replaces both, and even -infinity leaves the
// span non-empty.
constexpr ColumnSpan empty_span{infinity, -infinity, 0.0f};

void take(ColumnSpan& span, float value) {
    span.lowest = std::min(span.lowest, value);
    span.highest = std::max(span.highest, value);
    span.last = value;
}

}  // namespace

PlotColumns::PlotColumns(double duration_ms, int64_t columns)
    : duration_ms_(duration_ms > 0 && std::isfinite(duration_ms) ? duration_ms : 1.0),
      columns_(std::max<int64_t>(columns, 1)) {}

void PlotColumns::add(double t_ms, int64_t channel, double level, double peak) {
    if (columns_ == 0 || channel < 0 || channel >= most_channels) {
        return;
    }
    const auto index = static_cast<size_t>(channel);
    // Rows appear on demand: if channel 5 reports first, channels 0 to 4 get empty rows.
    if (index >= channels_.size()) {
        channels_.resize(index + 1);
        loudest_.resize(index + 1, std::numeric_limits<double>::quiet_NaN());
    }
    std::vector<PlotColumn>& row = channels_[index];
    if (row.empty()) {
        row.assign(static_cast<size_t>(columns_), PlotColumn{empty_span, empty_span});
    }
    // With 1000 ms and 1800 columns, 500 ms falls in column 900, while 1000 ms gives 1800 and is
    // clamped to 1799.
    const double where = std::floor(t_ms / duration_ms_ * static_cast<double>(columns_));
    const auto column =
        static_cast<size_t>(std::clamp(where, 0.0, static_cast<double>(columns_ - 1)));
    // A level that is not a number is drawn on the floor, below any axis.
    take(row[column].level, std::isnan(level) ? -infinity : static_cast<float>(level));
    if (!std::isnan(peak)) {
        take(row[column].peak, static_cast<float>(peak));
        span_.take(peak);
    }
    span_.take(level);
    // The negated comparison also holds while the loudest level is still NaN, which lets the first
    // number in.
    if (!std::isnan(level) && !(loudest_[index] >= level)) {
        loudest_[index] = level;
    }
    ++reports_;
}

const std::vector<PlotColumn>& PlotColumns::channel(int64_t channel) const {
    static const std::vector<PlotColumn> none;
    if (channel < 0 || channel >= channel_count()) {
        return none;
    }
    return channels_[static_cast<size_t>(channel)];
}

bool PlotColumns::silent(int64_t channel, bool linear) const {
    if (channel < 0 || channel >= channel_count()) {
        return true;
    }
    const double loudest = loudest_[static_cast<size_t>(channel)];
    // NaN compares false, so a channel without a numeric level counts as silent.
    return !(loudest > (linear ? 0.0 : -999.0));
}

}  // namespace minihost::cli
