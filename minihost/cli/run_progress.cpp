#include "run_progress.hpp"

#include <algorithm>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace minihost::cli {

namespace {
// No bar for a run that ends before a person would wonder about it.
constexpr std::chrono::milliseconds first_draw{300};
constexpr std::chrono::milliseconds redraw_every{100};
constexpr int widest_bar = 32;
// "metering [" "] 100%  12345.6 / 12345.6 s": what surrounds the bar.
constexpr int around_bar = 40;

// Columns of the terminal on standard error, 80 when it does not say.
int terminal_columns() {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
#else
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    return 80;
}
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
    if (!enabled_ || (++calls_ & 63) != 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < next_draw_) {
        return;
    }
    next_draw_ = now + redraw_every;
    draw(frames_done);
}

void ProgressBar::draw(int64_t frames_done) {
    const double fraction =
        std::clamp(static_cast<double>(frames_done) / static_cast<double>(total_frames_), 0.0, 1.0);
    // The line stays one column short of the terminal, so it never wraps.
    const int columns = terminal_columns();
    const int bar_width = std::clamp(columns - 1 - around_bar, 0, widest_bar);
    const int percent = static_cast<int>(fraction * 100.0);
    if (bar_width < 4) {
        std::fprintf(stderr, "\r%3d%%", percent);
    } else {
        const int filled = static_cast<int>(fraction * bar_width);
        char bar[widest_bar + 1];
        for (int i = 0; i < bar_width; ++i) {
            bar[i] = i < filled ? '#' : '.';
        }
        bar[bar_width] = '\0';
        std::fprintf(stderr, "\rmetering [%s] %3d%%  %.1f / %.1f s", bar, percent,
                     static_cast<double>(frames_done) / samplerate_,
                     static_cast<double>(total_frames_) / samplerate_);
    }
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace minihost::cli
