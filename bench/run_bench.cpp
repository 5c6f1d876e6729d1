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

minihost::cli::RunConfig bench_config() {
    minihost::cli::RunConfig config;
    std::string error;
    // Moving levels on every channel, so that the meter reports all along.
    config.signal = *minihost::cli::parse_signal_text(R"([
        {"kind":"sequence","loop":true,"parts":[
            {"ms":300,"signal":{"kind":"sine","freq":440,"db":-6}},
            {"ms":700,"signal":{"kind":"decay","db_per_s":60,
                                "signal":{"kind":"noise","amp":0.8,"seed":3}}}]}])",
                                                      error);
    config.signal_text = "bench";
    config.channels = 8;
    config.samplerate = 48000;
    config.duration_s = audio_seconds;
    config.module_path = ZELL_MODULE_PATH;
    return config;
}

void run_once(benchmark::State& state, bool picture) {
    const minihost::cli::RunConfig config = bench_config();
    int64_t reports = 0;
    for (auto _ : state) {
        minihost::cli::MeterRun meter(config);
        const minihost::cli::RunResult result = meter.run(picture);
        std::FILE* out = std::tmpfile();
        minihost::cli::write_reports(out, result.reports, minihost::cli::ReportFormat::csv);
        if (picture) {
            std::string error;
            if (!minihost::cli::write_run_picture(result, out, error))
                state.SkipWithError(error.c_str());
        }
        std::fclose(out);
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
