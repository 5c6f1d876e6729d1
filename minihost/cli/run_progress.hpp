// A progress bar on standard error while a long run meters, drawn only
// when standard error is a terminal and only once the run has gone on long
// enough for a person to wait on it.
#pragma once

#include <chrono>
#include <cstdint>

namespace minihost::cli {

// Whether standard error is a terminal.
bool stderr_is_terminal();

class ProgressBar {
public:
    ProgressBar(bool enabled, int64_t total_frames, double samplerate);
    ~ProgressBar();  // clears the bar if it was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Cheap to call for every vector; redraws a few times a second.
    void update(int64_t frames_done);

private:
    void draw(int64_t frames_done);

    bool enabled_;
    bool drawn_ = false;
    int64_t total_frames_;
    double samplerate_;
    std::chrono::steady_clock::time_point next_draw_;
    int64_t calls_ = 0;
};

}  // namespace minihost::cli
