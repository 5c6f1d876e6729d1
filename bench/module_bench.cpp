// The module file as the host loads it, driven through minihost:
//   - its perform routine per vector, through Box::perform and called
//     directly as dsp_add64 received it, beside the read ceiling, the exact
//     scan and libebur128's sample peak of the same vectors (counters as in
//     the peak scan benchmarks, and vs_box_perform: how many times faster
//     the direct calls are than Box::perform's);
//   - the report ticks, per metered channel (ns_per_channel);
//   - a paint, per drawn channel (ns_per_channel).
// The module picks its peak kernel when it is loaded; ZELL_METER_KERNEL
// forces one for the whole process (the label says which was asked for).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "minihost/minihost.hpp"
#include "peak_bench_support.hpp"

namespace {

using peak_bench::EburPeak;
using peak_bench::Signal;

constexpr const char* class_name = "zell.meter~";
constexpr double samplerate = 48000;

// A box of the loaded module with `channels` connected, in vectors of
// `frames`; null with the benchmark failed when there is none.
std::unique_ptr<minihost::Box> connected_box(benchmark::State& state, int64_t channels,
                                             int64_t frames) {
    std::string error;
    if (!minihost::load_module(ZELL_MODULE_PATH, error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    const minihost::Dictionary saved;
    auto box = minihost::Box::create(class_name, &saved, true, error);
    if (!box) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    if (!box->dsp(channels, samplerate, frames, true)) {
        state.SkipWithError("the box added no perform routine");
        return nullptr;
    }
    return box;
}

std::string kernel_label() {
    const char* forced = std::getenv(peak_kernel_variable);
    return std::string(peak_kernel_variable) + "=" + (forced != nullptr ? forced : "(unset)");
}

// The module's perform routine beside the shared references, labelled
// with the kernel the module picked.
template <typename Subject, typename... More>
void run_labelled(benchmark::State& state, const Signal& signal, EburPeak& ebur,
                  std::initializer_list<const char*> counters, Subject&& subject, More&&... more) {
    peak_bench::run_beside_references(state, signal, ebur, counters, std::forward<Subject>(subject),
                                      std::forward<More>(more)...);
    state.SetLabel(kernel_label());
}

// A connected box that has run its first vector (which schedules the first
// report), with the references ready; null with the benchmark failed.
std::unique_ptr<minihost::Box> box_past_first_vector(benchmark::State& state, Signal& signal,
                                                     EburPeak& ebur) {
    if (!peak_bench::references_ready(state, signal, ebur)) {
        return nullptr;
    }
    auto box = connected_box(state, signal.channels, signal.frames);
    if (!box) {
        return nullptr;
    }
    if (!box->perform(signal.writable_inputs.data(), signal.channels, signal.frames)) {
        state.SkipWithError("no perform routine ran");
        return nullptr;
    }
    return box;
}

// Through minihost's Box::perform: its checks and lock on every call.
void BM_ModulePerform(benchmark::State& state) {
    Signal signal(state.range(0), state.range(1));
    EburPeak ebur;
    auto box = box_past_first_vector(state, signal, ebur);
    if (!box) {
        return;
    }
    run_labelled(state, signal, ebur, {}, [&] {
        box->perform(signal.writable_inputs.data(), signal.channels, signal.frames);
        benchmark::ClobberMemory();
    });
}

// The routine and object the module handed to dsp_add64, called directly,
// as a host's audio thread calls them; vs_box_perform is how many times
// faster than the same vectors through Box::perform.
void BM_ModuleRoutine(benchmark::State& state) {
    Signal signal(state.range(0), state.range(1));
    EburPeak ebur;
    auto box = box_past_first_vector(state, signal, ebur);
    if (!box) {
        return;
    }
    const std::vector<minihost::Box::Routine> routines = box->routines();
    if (routines.empty()) {
        state.SkipWithError("the chain holds no perform routine");
        return;
    }
    double** const ins = signal.writable_inputs.data();
    run_labelled(
        state, signal, ebur, {"vs_box_perform"},
        [&] {
            for (const minihost::Box::Routine& r : routines) {
                r.routine(r.object, r.chain, ins, signal.channels, nullptr, 0, signal.frames,
                          r.flags, r.userparam);
            }
            benchmark::ClobberMemory();
        },
        [&] {
            box->perform(ins, signal.channels, signal.frames);
            benchmark::ClobberMemory();
        });
}

// Per iteration one report tick over every channel, after an interval's
// worth of vectors, loud and silent in turn, that moves every level by
// several decibels, so that each tick reports every channel.
void BM_ReportTicksPerChannel(benchmark::State& state) {
    const int64_t channels = state.range(0);
    constexpr int64_t frames = 64;
    Signal loud(channels, frames);
    std::vector<double> quiet_samples(static_cast<size_t>(channels * frames), 0.0);
    std::vector<double*> quiet;
    for (int64_t k = 0; k < channels; ++k) {
        quiet.push_back(quiet_samples.data() + k * frames);
    }
    auto box = connected_box(state, channels, frames);
    if (!box) {
        return;
    }
    std::string error;
    minihost::Atoms interval;
    if (!box->get_attr("interval", interval, error) || interval.empty()) {
        state.SkipWithError("no interval to tick at");
        return;
    }
    const double interval_ms = static_cast<double>(interval[0].value.l);
    int64_t reports = 0;
    minihost::set_event_sink([&reports](const minihost::Event& event) {
        if (event.kind == minihost::Event::Kind::outlet_float ||
            event.kind == minihost::Event::Kind::outlet_int) {
            ++reports;
        }
    });
    bool flip = false;
    double ticking = 0;
    for (auto _ : state) {
        flip = !flip;
        const int64_t vectors = static_cast<int64_t>(interval_ms * samplerate / 1000.0) / frames;
        for (int64_t v = 0; v < vectors; ++v) {
            box->perform(flip ? loud.writable_inputs.data() : quiet.data(), channels, frames);
        }
        const double seconds = peak_bench::time_reps(1, [&] { minihost::advance(interval_ms); });
        ticking += seconds;
        state.SetIterationTime(seconds);
    }
    minihost::set_event_sink({});
    const double ticked = static_cast<double>(channels) * static_cast<double>(state.iterations());
    state.counters["ns_per_channel"] = ticking * 1e9 / ticked;
    state.counters["outlets_per_channel_tick"] = static_cast<double>(reports) / ticked;
}

// One paint of the patching view, wide enough to draw every channel.
void BM_PaintPerDrawnChannel(benchmark::State& state) {
    const int64_t channels = state.range(0);
    constexpr int64_t frames = 64;
    Signal signal(channels, frames);
    auto box = connected_box(state, channels, frames);
    if (!box) {
        return;
    }
    box->resize(minihost::View::patching, 10.0 * static_cast<double>(channels), 200);
    box->perform(signal.writable_inputs.data(), channels, frames);
    size_t ops = 0;
    double painting = 0;
    for (auto _ : state) {
        const double seconds = peak_bench::time_reps(1, [&] {
            const minihost::Painting picture = box->paint(minihost::View::patching);
            ops = picture.ops.size();
        });
        painting += seconds;
        state.SetIterationTime(seconds);
    }
    if (ops == 0) {
        state.SkipWithError("the paint drew nothing");
        return;
    }
    const double drawn = static_cast<double>(channels) * static_cast<double>(state.iterations());
    state.counters["ns_per_channel"] = painting * 1e9 / drawn;
    state.counters["graphics_ops"] = static_cast<double>(ops);
}

BENCHMARK(BM_ModulePerform)->Apply(peak_bench::with_sizes);
BENCHMARK(BM_ModuleRoutine)->Apply(peak_bench::with_sizes);
BENCHMARK(BM_ReportTicksPerChannel)
    ->ArgName("channels")
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPerDrawnChannel)
    ->ArgName("channels")
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
