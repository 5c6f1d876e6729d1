// One metering run: a zell.meter~ box made as the options say, the signal
// played through it vector by vector with the clocks in virtual time, its
// outlet reports collected and its paints taken at regular times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"
#include "run_config.hpp"
#include "run_report.hpp"
#include "signal.hpp"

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
    double duration_ms = 0;                  // what was played: whole vectors
    bool linear = false;                     // the box's mode at the end of the run
    bool horizontal = false;                 // its orientation
    double range_low = -70, range_high = 6;  // its display range
    std::vector<LevelReport> reports;
    std::vector<MeterFrame> frames;
    double every_ms = 0;  // the spacing of the frames asked for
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
    // With `paint` it keeps the box's paints for the filmstrip. Throws
    // RunError for an attribute or box dictionary the box cannot take.
    RunResult run(bool paint);

    // The page recorder that sees every sample and takes the page's frames.
    void record_html(HtmlRecorder* recorder) { html_ = recorder; }

private:
    const RunConfig& config_;
    std::unique_ptr<SignalSource> source_;
    std::string label_;
    int64_t channels_ = 0;
    double samplerate_ = 0;
    int64_t total_frames_ = 0;
    HtmlRecorder* html_ = nullptr;
};

}  // namespace minihost::cli
