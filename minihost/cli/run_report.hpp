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
    double peak = 0;  // the held peak when it reported, in the level's unit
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

// Writes reports one by one as CSV or as one JSON object a line, their
// names saying the unit: in CSV a note line and a header first.
class ReportWriter {
public:
    ReportWriter(std::FILE* out, ReportFormat format);
    // Once the box's mode is known, before the first report.
    void begin(bool linear);
    void write(const LevelReport& report);
    // Flushes; false when anything written so far failed.
    bool finish();
    int64_t written() const { return written_; }

private:
    std::FILE* out_;
    ReportFormat format_;
    const char* level_key_ = "level_db";
    const char* peak_key_ = "held_peak_db";
    int64_t written_ = 0;
};

}  // namespace minihost::cli
