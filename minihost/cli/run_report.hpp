// The box's outlet reports as a run collects them, and their CSV and JSON
// lines forms, written as they come.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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
// left outlet sends next, as the meter always sends them, and hands each
// pair on as it completes.
class ReportCollector {
public:
    using Take = std::function<void(const LevelReport&)>;
    ReportCollector(double origin_ms, Take take) : origin_ms_(origin_ms), take_(std::move(take)) {}
    void take(const Event& event);

private:
    double origin_ms_;
    Take take_;
    std::optional<int64_t> channel_;
};

// Writes reports one by one as CSV (a header line first) or as one JSON
// object a line.
class ReportWriter {
public:
    ReportWriter(std::FILE* out, ReportFormat format);
    void write(const LevelReport& report);
    // Flushes; false when anything written so far failed.
    bool finish();
    int64_t written() const { return written_; }

private:
    std::FILE* out_;
    ReportFormat format_;
    int64_t written_ = 0;
};

// CSV with the header time_ms,channel,level, or one JSON object a line:
// {"t":..,"channel":..,"level":..}. False when the stream fails.
bool write_reports(std::FILE* out, const std::vector<LevelReport>& reports, ReportFormat format);

}  // namespace minihost::cli
