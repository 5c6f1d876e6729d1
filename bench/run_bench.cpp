// A whole `minihost run` in one process: 60 s of 8-channel 48 kHz audio
// metered through the box, the reports written as CSV, with and without
// the picture. The counter "realtime" is seconds of audio per second of
// work: the real-time factor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "run_config.hpp"
#include "run_picture.hpp"
#include "run_report.hpp"
#include "run_session.hpp"
#include "run_signal_text.hpp"

namespace {

constexpr double audio_seconds = 60.0;

// Moving levels on every channel, so that the meter reports all along.
constexpr const char* bench_signal = R"([
    {"kind":"sequence","loop":true,"parts":[
        {"ms":300,"signal":{"kind":"sine","freq":440,"db":-6}},
        {"ms":700,"signal":{"kind":"decay","db_per_s":60,
                            "signal":{"kind":"noise","amp":0.8,"seed":3}}}]}])";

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
        minihost::cli::MeterRun meter(config);
        const minihost::cli::RunResult result = meter.run(picture);
        std::FILE* out = std::tmpfile();
        if (out == nullptr) {
            state.SkipWithError("no temporary file for the output");
            break;
        }
        minihost::cli::write_reports(out, result.reports, minihost::cli::ReportFormat::csv);
        const bool drawn = !picture || minihost::cli::write_run_picture(result, out, error);
        std::fclose(out);
        if (!drawn) {
            state.SkipWithError(error.c_str());
            break;
        }
        reports = static_cast<int64_t>(result.reports.size());
    }
    state.counters["realtime"] = benchmark::Counter(
        audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["reports"] = static_cast<double>(reports);
}

void BM_Run60s8ChannelsReports(benchmark::State& state) { run_once(state, false); }
void BM_Run60s8ChannelsReportsAndPicture(benchmark::State& state) { run_once(state, true); }

BENCHMARK(BM_Run60s8ChannelsReports)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Run60s8ChannelsReportsAndPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
