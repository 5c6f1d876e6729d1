// A whole `minihost run` in one process: 60 s of 8-channel 48 kHz audio
// metered through the box, the reports written as CSV, with and without
// the picture. The counter "realtime" is seconds of audio per second of
// work: the real-time factor.
//
// The file benchmarks meter 8-channel 48 kHz 24-bit WAV files of 10 s and
// 600 s that the benchmark writes into a temporary folder, beside a
// decode-only read of the same file by the library alone: the run's cost is
// best read as a ratio to that decode.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "run_config.hpp"
#include "run_picture.hpp"
#include "run_report.hpp"
#include "run_session.hpp"
#include "run_signal_text.hpp"

namespace {

// Two families of benchmark share one pattern: build a RunConfig untimed, then in each iteration
// open a temporary output, run a new MeterRun into a ReportWriter, and optionally append the
// picture. run_once feeds it a parsed signal, run_file a WAV from bench_file, which decode_file
// also reads so that both do their work on the same bytes. bench_file keeps its folder and
// finished paths in function statics, so benchmarks of one length share one file, which the first
// to need it writes before its timed loop.
constexpr double audio_seconds = 60.0;

// Moving levels on every channel, so that the meter reports all along.
constexpr const char* bench_signal = R"([
    {"kind":"sequence","loop":true,"parts":[
        {"ms":300,"signal":{"kind":"sine","freq":440,"db":-6}},
        {"ms":700,"signal":{"kind":"decay","db_per_s":60,
                            "signal":{"kind":"noise","amp":0.8,"seed":3}}}]}])";

// The signal is parsed and the config filled ahead of the loop, so neither is timed. The writer,
// the meter and the output file are made anew in each iteration, so their setup and teardown count
// as part of a run.
void run_once(benchmark::State& state, bool picture) {
    minihost::cli::RunConfig config;
    std::string error;
    const auto signal = minihost::cli::parse_signal_text(bench_signal, error);
    if (!signal) {
        state.SkipWithError(error.c_str());
        return;
    }
    config.signal = *signal;
    config.signal_text = "bench";
    config.channels = 8;
    config.samplerate = 48000;
    config.duration_s = audio_seconds;
    config.module_path = ZELL_MODULE_PATH;

    int64_t reports = 0;
    for (auto _ : state) {
        std::FILE* out = std::tmpfile();
        if (out == nullptr) {
            state.SkipWithError("no temporary file for the output");
            break;
        }
        minihost::cli::ReportWriter writer(out, minihost::cli::ReportFormat::csv);
        minihost::cli::MeterRun meter(config);
        const minihost::cli::RunResult result = meter.run(picture, &writer);
        // The picture goes into the same stream after the reports, and only once finish() has
        // succeeded.
        const bool drawn =
            writer.finish() && (!picture || minihost::cli::write_run_picture(result, out, error));
        // Closed before the result is looked at, so the failing path leaves no stream open; a
        // tmpfile is also deleted by its close.
        std::fclose(out);
        if (!drawn) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Overwritten, not summed: the counter shows one run's reports, however many iterations
        // were timed.
        reports = writer.written();
    }
    // kIsRate divides by the elapsed time: 10 iterations in 3 s give 60 * 10 / 3 = 200 seconds of
    // audio per second.
    state.counters["realtime"] = benchmark::Counter(
        audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["reports"] = static_cast<double>(reports);
}

// A file that keeps the meter reporting: per channel a tone whose level
// steps every 250 ms, with a little noise, in [-1, 1).
struct BenchFolder {
    std::filesystem::path path;
    // Runs at normal process exit, since the one instance is a function static. The error_code
    // overload keeps a failed removal from throwing out of the destructor, and an empty path means
    // no folder was made.
    ~BenchFolder() {
        std::error_code ec;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ec);
        }
    }
};

// Returns the path of a WAV of the given length, or an empty string when it cannot be opened for
// writing. The library calls a benchmark function several times while it settles the iteration
// count; the map makes those calls reuse the file.
std::string bench_file(int seconds) {
    static BenchFolder folder_made;
    static std::map<int, std::string> made;
    auto found = made.find(seconds);
    if (found != made.end()) {
        return found->second;
    }
    if (folder_made.path.empty()) {
        folder_made.path = std::filesystem::temp_directory_path() /
                           ("zell-run-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_made.path);
    }
    const std::filesystem::path& folder = folder_made.path;
    const std::string path = (folder / ("take" + std::to_string(seconds) + "s.wav")).string();
    constexpr int channels = 8, rate = 48000, block = 4096;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return "";
    }
    std::vector<double> interleaved(static_cast<size_t>(block * channels));
    uint32_t noise = 12345;
    const int64_t total = static_cast<int64_t>(seconds) * rate;
    for (int64_t at = 0; at < total; at += block) {
        // The last block is usually short: 10 s is 480000 frames, which is 117 full blocks and one
        // of 768.
        const int64_t frames = std::min<int64_t>(block, total - at);
        for (int64_t i = 0; i < frames; ++i) {
            const int64_t n = at + i;
            for (int c = 0; c < channels; ++c) {
                // 12000 frames are 250 ms at 48 kHz. The channel offset keeps the channels on
                // different steps: at n = 24000, channel 7 has (2 + 7) % 8 = 1.
                const double step = static_cast<double>((n / 12000 + c) % 8);
                // Each step is 3 dB down, from 0.9 at step 0 to about 0.08 at step 7 (-21 dB).
                const double amp = std::pow(10.0, -3.0 * step / 20.0) * 0.9;
                noise = noise * 1664525u + 1013904223u;
                // The upper 24 bits scale to [0, 1), so the hiss lies within 0.005 of zero and the
                // sum stays below 0.905, clear of clipping.
                const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.01;
                interleaved[static_cast<size_t>(i * channels + c)] =
                    amp * std::sin(0.0577 * static_cast<double>(n) * (1 + c)) + hiss;
            }
        }
        sf_writef_double(file, interleaved.data(), frames);
    }
    sf_close(file);
    made[seconds] = path;
    return path;
}

// The decode alone: the library's own reading of the file as doubles, 4096
// frames a call.
void decode_file(benchmark::State& state, int seconds) {
    const std::string path = bench_file(seconds);
    if (path.empty()) {
        state.SkipWithError("cannot write the benchmark's audio file");
        return;
    }
    std::vector<double> block(4096 * 8);
    double sink = 0;
    for (auto _ : state) {
        // libsndfile wants the format field zero when it opens a file such as WAV for reading,
        // hence a cleared struct each time.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            state.SkipWithError("cannot read the benchmark's audio file");
            return;
        }
        // The count is in frames of 8 samples, which is why the buffer holds 4096 * 8 doubles; 0
        // marks the end of the file.
        while (sf_readf_double(file, block.data(), 4096) > 0) {
            sink += block[0];
        }
        sf_close(file);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The main job on the same file: reports written as CSV, with or without
// the picture.
void run_file(benchmark::State& state, int seconds, bool picture) {
    minihost::cli::RunConfig config;
    config.input_path = bench_file(seconds);
    if (config.input_path.empty()) {
        state.SkipWithError("cannot write the benchmark's audio file");
        return;
    }
    config.module_path = ZELL_MODULE_PATH;
    config.report_format = minihost::cli::ReportFormat::csv;
    int64_t frames = 0;
    for (auto _ : state) {
        std::FILE* out = std::tmpfile();
        if (out == nullptr) {
            state.SkipWithError("no temporary file for the output");
            break;
        }
        minihost::cli::ReportWriter reports(out, config.report_format);
        minihost::cli::MeterRun meter(config);
        const minihost::cli::RunResult result = meter.run(picture, &reports);
        std::string error;
        const bool drawn =
            reports.finish() && (!picture || minihost::cli::write_run_picture(result, out, error));
        std::fclose(out);
        if (!drawn) {
            state.SkipWithError(error.empty() ? "cannot write the reports" : error.c_str());
            break;
        }
        // Taken from the latest run, and published below only when a picture was asked for.
        frames = static_cast<int64_t>(result.frames.size());
    }
    state.counters["realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (picture) {
        state.counters["frames"] = static_cast<double>(frames);
    }
}

void BM_Decode10s(benchmark::State& state) { decode_file(state, 10); }
void BM_RunFile10s(benchmark::State& state) { run_file(state, 10, false); }
void BM_RunFile10sPicture(benchmark::State& state) { run_file(state, 10, true); }
void BM_Decode600s(benchmark::State& state) { decode_file(state, 600); }
void BM_RunFile600s(benchmark::State& state) { run_file(state, 600, false); }
void BM_RunFile600sPicture(benchmark::State& state) { run_file(state, 600, true); }

// UseRealTime makes the rate counters divide by wall time instead of the main thread's CPU time,
// so waiting on the disk counts too.
BENCHMARK(BM_Decode10s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunFile10s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunFile10sPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode600s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunFile600s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunFile600sPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Run60s8ChannelsReports(benchmark::State& state) { run_once(state, false); }
void BM_Run60s8ChannelsReportsAndPicture(benchmark::State& state) { run_once(state, true); }

BENCHMARK(BM_Run60s8ChannelsReports)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Run60s8ChannelsReportsAndPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
