// What the run's picture keeps of the reports: for each channel, one summary
// per time column of the plot (lowest, highest and last level and held
// peak), so that its memory and its drawing do not grow with the run.
#pragma once

#include <cstdint>
#include <vector>

#include "run_plot_scale.hpp"

namespace minihost::cli {

// Lowest, highest and last value that fell into one column; empty while
// lowest > highest.
struct ColumnSpan {
    float lowest;
    float highest;
    float last;
    bool empty() const { return lowest > highest; }
};

struct PlotColumn {
    ColumnSpan level;
    ColumnSpan peak;  // empty when no held peak came with the column's reports
};

class PlotColumns {
public:
    // As many columns as the widest plot has pixels: a narrower plot draws
    // two of them to a pixel at most.
    static constexpr int64_t default_columns = 1800;
    // Channels numbered beyond this are not drawn.
    static constexpr int64_t most_channels = 4096;

    PlotColumns() = default;
    PlotColumns(double duration_ms, int64_t columns = default_columns);

    // One report of `channel` at `t_ms` since the run began. A NaN level
    // lies on the floor; a NaN peak means none is known.
    void add(double t_ms, int64_t channel, double level, double peak);

    int64_t columns() const { return columns_; }
    double duration_ms() const { return duration_ms_; }
    // Channels that reported, by number; an empty list for one that did not.
    int64_t channel_count() const { return static_cast<int64_t>(channels_.size()); }
    const std::vector<PlotColumn>& channel(int64_t channel) const;
    // No report above silence: -999 dB, or 0 in linear mode.
    bool silent(int64_t channel, bool linear) const;
    bool any_reports() const { return reports_ > 0; }
    // Every level and held peak, for the level axis.
    const LevelSpan& span() const { return span_; }

private:
    double duration_ms_ = 0;
    int64_t columns_ = 0;
    int64_t reports_ = 0;
    std::vector<std::vector<PlotColumn>> channels_;
    std::vector<double> loudest_;  // per channel; NaN before its first report
    LevelSpan span_;
};

}  // namespace minihost::cli
