// The peak scan kernels, each forced in turn, beside the read ceiling, the
// exact loop and libebur128's sample peak, at the sizes a host hands a
// meter (channels x frames). In every iteration the subject and each
// reference scan the same warm block one after the other, so the ratio
// counters come from one run:
//   samples_per_s  the subject's speed
//   vs_ceiling     its share of the read ceiling's speed (1 = as fast)
//   vs_exact       times faster than the exact loop
//   vs_ebur128     times faster than libebur128's sample peak
//
// libebur128 takes interleaved frames, so it scans its own interleaved copy
// of the same samples; it runs in its sample-peak mode with every channel
// mapped unused (64 channels per state, its most), which leaves its loudness filter idle: what it
// measures is its sample peak alone (largest absolute sample per channel) plus its per-call
// bookkeeping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "peak_bench_support.hpp"

namespace {

using peak_bench::EburPeak;
using peak_bench::Signal;

// Checks the kernel's peaks against the exact loop before timing it.
bool kernel_agrees(peak_scan_function scan, const Signal& signal) {
    std::vector<double> peaks(static_cast<size_t>(signal.channels));
    scan(signal.inputs.data(), signal.channels, signal.frames, peaks.data());
    for (int64_t k = 0; k < signal.channels; ++k) {
        const double exact =
            peak_scan_exact_one(signal.inputs[static_cast<size_t>(k)], signal.frames);
        if (std::memcmp(&exact, &peaks[static_cast<size_t>(k)], sizeof exact) != 0) {
            return false;
        }
    }
    return true;
}

void BM_PeakScan(benchmark::State& state, peak_kernel kind) {
    const peak_scan_function scan = peak_kernel_function(kind);
    if (scan == nullptr) {
        state.SkipWithError("kernel not available on this processor");
        return;
    }
    const Signal signal(state.range(0), state.range(1));
    EburPeak ebur;
    if (!peak_bench::references_ready(state, signal, ebur)) {
        return;
    }
    if (!kernel_agrees(scan, signal)) {
        state.SkipWithError("kernel's peaks differ from the exact loop's");
        return;
    }
    std::vector<double> peaks(static_cast<size_t>(signal.channels));
    peak_bench::run_beside_references(state, signal, ebur, {}, [&] {
        scan(signal.inputs.data(), signal.channels, signal.frames, peaks.data());
        benchmark::ClobberMemory();
    });
}

void BM_ReadCeiling(benchmark::State& state) {
    if (!peak_bench::can_read_ceiling()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const Signal signal(state.range(0), state.range(1));
    peak_bench::run_interleaved(state, signal.count(),
                                [&] {
                                    benchmark::DoNotOptimize(peak_bench::read_ceiling(
                                        signal.samples.data(), signal.count()));
                                },
                                {});
}

void BM_Ebur128SamplePeak(benchmark::State& state) {
    const Signal signal(state.range(0), state.range(1));
    EburPeak ebur;
    if (!peak_bench::references_ready(state, signal, ebur)) {
        return;
    }
    peak_bench::run_interleaved(
        state, signal.count(), [&] { ebur.scan(); }, {"vs_ceiling"},
        [&] {
            benchmark::DoNotOptimize(
                peak_bench::read_ceiling(signal.samples.data(), signal.count()));
        });
}

BENCHMARK(BM_ReadCeiling)->Apply(peak_bench::with_sizes);
BENCHMARK_CAPTURE(BM_PeakScan, exact, peak_kernel::exact)->Apply(peak_bench::with_sizes);
BENCHMARK_CAPTURE(BM_PeakScan, sse2, peak_kernel::sse2)->Apply(peak_bench::with_sizes);
BENCHMARK_CAPTURE(BM_PeakScan, avx2, peak_kernel::avx2)->Apply(peak_bench::with_sizes);
BENCHMARK_CAPTURE(BM_PeakScan, avx512, peak_kernel::avx512)->Apply(peak_bench::with_sizes);
BENCHMARK(BM_Ebur128SamplePeak)->Apply(peak_bench::with_sizes);

}  // namespace
