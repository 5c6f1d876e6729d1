// `minihost run --html`: one page that plays the metered sound and replays
// the box's own paints on a canvas, frame by frame, in step with it.
//
// The recorder takes a paint at a steady frame rate while the run plays,
// keeps each as numbers that differ from the frame before, watches the
// samples for the page's peak line, and writes the page whole at the end,
// with the run's summary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minihost/graphics.hpp"
#include "run_config.hpp"
#include "signal.hpp"

namespace minihost::cli {

struct RunResult;

// A generated signal (or standard input) no longer than this is rendered
// into the page as a WAV; a longer one plays silent.
constexpr double html_embedded_signal_limit_s = 60.0;

// The --html name as given; throws RunError unless it ends in .html or
// .htm (in any case).
std::string html_page_path(const std::string& path);

// A painting as the page's numbers: box width and height, then each op as
// its code and what it carries, with NaN and out-of-range values cut as the
// cairo replay cuts them:
//   0 set_source_jrgba r g b a         4 set_source pattern
//   1 rectangle_fill_fast x y w h      5 rectangle x y w h
//   2 pattern_create_linear p x0 y0 x1 y1
//   3 pattern_add_color_stop_rgba p offset r g b a
//   6 fill                             7 pattern_destroy p
std::vector<double> painting_numbers(const Painting& painting);

// Appends to `out` the difference of `next` from `previous`: the length of
// `next`, then runs of (kept count, changed count, changed values...) until
// the length is covered. Numbers are written with at most four decimals.
void append_frame_difference(const std::vector<double>& previous, const std::vector<double>& next,
                             std::string& out);

// A number as the page stores it: rounded to four decimals, shortest form.
std::string page_number(double value);

class HtmlRecorder {
public:
    // Takes --html, --fps and --embed-audio from `config`; the audio's place
    // is worked out from the input file and the page's folder.
    explicit HtmlRecorder(const RunConfig& config);
    ~HtmlRecorder();
    HtmlRecorder(const HtmlRecorder&) = delete;
    HtmlRecorder& operator=(const HtmlRecorder&) = delete;

    // Before the first vector: the run's shape; samples from frame `frames`
    // on are the run's silent tail (a negative count: none is known).
    void begin(int64_t channels, double samplerate, int64_t frames);
    // Every vector as the box gets it, before the box measures it.
    void take_samples(const double* const* samples, int64_t channels, int64_t frames);

    // After each vector of the run: takes `paint()` for every frame time
    // reached by `elapsed_ms`.
    void after_vector(double elapsed_ms, const std::function<Painting()>& paint);

    // Writes the page. False and error set when the stream fails or the
    // audio to embed cannot be read.
    bool write(std::FILE* out, const RunResult& result, std::string& error);

    // Called with every frame as it is taken (index, time, painting): lets
    // a caller keep some of them.
    std::function<void(size_t, double, const Painting&)> on_frame;

    size_t frame_count() const { return frame_times_.size(); }

private:
    const RunConfig& config_;
    double frame_ms_;
    int64_t channels_ = 0;
    double samplerate_ = 0;
    int64_t frames_limit_ = 0;
    int64_t frames_seen_ = 0;
    bool keep_pcm_ = false;
    std::string not_kept_;  // why a sound not read from a file is not in the page

    std::vector<double> previous_;
    std::string frames_text_;  // the differences, comma separated
    std::vector<double> frame_times_;

    // Each channel's largest |x| in each frame interval: the page's peak line.
    std::vector<std::vector<double>> peak_bins_;
    std::vector<int16_t> pcm_;  // interleaved, when the page embeds the played sound
};

}  // namespace minihost::cli
