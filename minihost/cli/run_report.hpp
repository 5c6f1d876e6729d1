// The box's outlet reports as a run collects them, and their CSV and JSON
// lines forms.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "minihost/minihost.hpp"
#include "run_config.hpp"

namespace minihost::cli {

struct LevelReport {
    double t_ms;      // since the run began
    int64_t channel;  // as the right outlet sent it
    double level;     // as the left outlet sent it: dB, or linear in linear mode
};

// Pairs each channel number from the right outlet with the level that the
// left outlet sends next, as the meter always sends them.
class ReportCollector {
public:
    explicit ReportCollector(double origin_ms) : origin_ms_(origin_ms) {}
    void take(const Event& event);
    const std::vector<LevelReport>& reports() const { return reports_; }

private:
    double origin_ms_;
    std::optional<int64_t> channel_;
    std::vector<LevelReport> reports_;
};

// CSV with the header time_ms,channel,level, or one JSON object a line:
// {"t":..,"channel":..,"level":..}. False when the stream fails.
bool write_reports(std::FILE* out, const std::vector<LevelReport>& reports, ReportFormat format);

}  // namespace minihost::cli
