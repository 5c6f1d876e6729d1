#include "run_progress.hpp"

#include <algorithm>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace minihost::cli {

namespace {
// No bar for a run that ends before a person would wonder about it.
constexpr std::chrono::milliseconds first_draw{300};
constexpr std::chrono::milliseconds redraw_every{100};
constexpr int bar_width = 32;
}  // namespace

bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressBar::ProgressBar(bool enabled, int64_t total_frames, double samplerate)
    : enabled_(enabled && total_frames > 0),
      total_frames_(total_frames),
      samplerate_(samplerate),
      next_draw_(std::chrono::steady_clock::now() + first_draw) {}

ProgressBar::~ProgressBar() {
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void ProgressBar::update(int64_t frames_done) {
    // The clock is read only every few dozen vectors.
    if (!enabled_ || (++calls_ & 63) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_draw_) return;
    next_draw_ = now + redraw_every;
    draw(frames_done);
}

void ProgressBar::draw(int64_t frames_done) {
    const double fraction =
        std::clamp(static_cast<double>(frames_done) / static_cast<double>(total_frames_), 0.0, 1.0);
    const int filled = static_cast<int>(fraction * bar_width);
    char bar[bar_width + 1];
    for (int i = 0; i < bar_width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[bar_width] = '\0';
    std::fprintf(stderr, "\rmetering [%s] %3d%%  %.1f / %.1f s", bar,
                 static_cast<int>(fraction * 100.0), static_cast<double>(frames_done) / samplerate_,
                 static_cast<double>(total_frames_) / samplerate_);
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace minihost::cli
