// One metering run: a zell.meter~ box made as the options say, the signal
// played through it vector by vector with the clocks in virtual time, its
// outlet reports collected and its paints taken at regular times.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"
#include "run_config.hpp"
#include "run_input.hpp"
#include "run_plot_columns.hpp"
#include "run_report.hpp"
#include "run_summary.hpp"

namespace minihost::cli {

struct MeterFrame {
    double t_ms;      // since the run began: the end of the vector it followed
    double asked_ms;  // the time the frame was taken for, a multiple of the spacing
    Painting painting;
};

struct RunResult {
    std::string source_label;  // the file's name, the signal description, or the built-in signal
    int64_t channels = 0;
    double samplerate = 0;
    int64_t vector = 0;
    double duration_ms = 0;                  // what was played, tail included: whole vectors
    double input_ms = 0;                     // of it, the input's own length
    bool linear = false;                     // the box's mode at the end of the run
    bool horizontal = false;                 // its orientation
    double range_low = -70, range_high = 6;  // its display range
    int64_t clip_size = 0;                   // its clip_size menu item
    std::vector<MeterFrame> frames;
    PlotColumns plot;                  // the reports as the picture draws them (with `paint` only)
    std::vector<LevelReport> reports;  // every report, kept only for the page (--html)
    double every_ms = 0;               // the spacing of the frames asked for
    std::optional<RunSummary> summary;
};

// Frame spacing for a filmstrip of 12 to 24 frames over `duration_ms`, on
// a round step (1, 2, 2.5 or 5 times a power of ten, in ms).
double filmstrip_interval_ms(double duration_ms);

class HtmlRecorder;

class MeterRun {
public:
    // Checks the input and makes the signal source; throws RunError for
    // bad input (a file that cannot be read, a bad signal).
    explicit MeterRun(const RunConfig& config);
    ~MeterRun();

    // Loads the module, makes and sets up the box, meters the whole signal.
    // Each report goes to `reports` (when given) as it comes. With `paint`
    // it keeps the reports and the box's paints for the picture. Throws
    // RunError for an attribute or box dictionary the box cannot take.
    RunResult run(bool paint, ReportWriter* reports = nullptr);

    // The page recorder that sees every sample and takes the page's frames.
    void record_html(HtmlRecorder* recorder) { html_ = recorder; }

private:
    const RunConfig& config_;
    std::unique_ptr<RunInput> input_;
    std::string label_;
    int64_t channels_ = 0;
    double samplerate_ = 0;
    int64_t total_frames_ = 0;
    HtmlRecorder* html_ = nullptr;
};

}  // namespace minihost::cli
