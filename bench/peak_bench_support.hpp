// What the peak scan benchmarks share: the signal they scan, the read
// ceiling it is compared with, and the interleaved timing that puts a
// subject and its references side by side in one run.
#pragma once

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/peak_kernels.h"

namespace peak_bench {

// Channels x frames, as the benchmarks name their sizes.
inline const std::vector<std::vector<int64_t>> sizes = {{1, 32},    {8, 64},    {64, 64},
                                                        {64, 2048}, {1024, 64}, {1024, 2048}};

// Memory on 64-byte lines. The block's placement would otherwise follow the
// allocator's: on 16 bytes, a run that finds it off a 32-byte boundary
// splits every other read of the ceiling across two lines and reads its
// ratios a tenth or more apart from a run that does not.
template <typename T>
struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t line{64};
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), line)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, line); }
    template <typename U>
    bool operator==(const LineAligned<U>&) const {
        return true;
    }
};

// Noise of every channel in one block, channel after channel, as a host's
// signal vectors lie; `inputs` points at each channel's vector.
struct Signal {
    int64_t channels;
    int64_t frames;
    std::vector<double, LineAligned<double>> samples;
    std::vector<const double*> inputs;
    std::vector<double*> writable_inputs;

    Signal(int64_t channel_count, int64_t frame_count)
        : channels(channel_count),
          frames(frame_count),
          samples(static_cast<size_t>(channel_count * frame_count)) {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (double& sample : samples) {
            sample = noise(rng);
        }
        for (int64_t k = 0; k < channels; ++k) {
            double* start = samples.data() + k * frames;
            inputs.push_back(start);
            writable_inputs.push_back(start);
        }
    }
    int64_t count() const { return channels * frames; }
};

struct EburDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using EburState = std::unique_ptr<ebur128_state, EburDeleter>;

// libebur128's sample peak, the peer a user would pick: states that measure the sample peak only,
// each of at most the channels one state takes, and their interleaved copies of the signal.
struct EburPeak {
    static constexpr int64_t channels_per_state = 64;
    struct Group {
        EburState state;
        int64_t first = 0;
        int64_t channels = 0;
        std::vector<double> interleaved;
    };
    std::vector<Group> groups;
    int64_t frames = 0;

    bool open(const Signal& signal, std::string& error) {
        frames = signal.frames;
        for (int64_t first = 0; first < signal.channels; first += channels_per_state) {
            Group group;
            group.first = first;
            group.channels = std::min(channels_per_state, signal.channels - first);
            group.state.reset(ebur128_init(static_cast<unsigned>(group.channels), 48000,
                                           EBUR128_MODE_SAMPLE_PEAK));
            if (!group.state) {
                error = "libebur128 refused " + std::to_string(group.channels) + " channels";
                return false;
            }
            for (int64_t k = 0; k < group.channels; ++k) {
                ebur128_set_channel(group.state.get(), static_cast<unsigned>(k), EBUR128_UNUSED);
            }
            group.interleaved.resize(static_cast<size_t>(group.channels * frames));
            for (int64_t k = 0; k < group.channels; ++k) {
                for (int64_t i = 0; i < frames; ++i) {
                    group.interleaved[static_cast<size_t>(i * group.channels + k)] =
                        signal.inputs[static_cast<size_t>(first + k)][i];
                }
            }
            groups.push_back(std::move(group));
        }
        return true;
    }
    void scan() {
        for (Group& group : groups) {
            ebur128_add_frames_double(group.state.get(), group.interleaved.data(),
                                      static_cast<size_t>(frames));
        }
    }
    // Whether its peaks are the exact loop's: the comparison is only fair
    // when both find the same thing.
    bool agrees(const Signal& signal) {
        for (const Group& group : groups) {
            for (int64_t k = 0; k < group.channels; ++k) {
                double peak = 0;
                ebur128_sample_peak(group.state.get(), static_cast<unsigned>(k), &peak);
                const double* samples = signal.inputs[static_cast<size_t>(group.first + k)];
                if (peak != peak_scan_exact_one(samples, signal.frames)) {
                    return false;
                }
            }
        }
        return true;
    }
};

// The read ceiling: a streaming AVX2 maximum of the same samples, without
// the absolute value, in one pass over the whole block with enough
// independent maxima to keep every load port busy. No peak scan that reads
// each sample can be faster on this data.
__attribute__((target("avx2"))) inline double read_ceiling(const double* samples, int64_t count) {
    __m256d m0 = _mm256_set1_pd(-1.0);
    __m256d m1 = m0, m2 = m0, m3 = m0, m4 = m0, m5 = m0, m6 = m0, m7 = m0;
    int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        m0 = _mm256_max_pd(_mm256_loadu_pd(samples + i), m0);
        m1 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 4), m1);
        m2 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 8), m2);
        m3 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 12), m3);
        m4 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 16), m4);
        m5 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 20), m5);
        m6 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 24), m6);
        m7 = _mm256_max_pd(_mm256_loadu_pd(samples + i + 28), m7);
    }
    for (; i + 4 <= count; i += 4) {
        m0 = _mm256_max_pd(_mm256_loadu_pd(samples + i), m0);
    }
    m0 = _mm256_max_pd(_mm256_max_pd(_mm256_max_pd(m0, m1), _mm256_max_pd(m2, m3)),
                       _mm256_max_pd(_mm256_max_pd(m4, m5), _mm256_max_pd(m6, m7)));
    __m128d half = _mm_max_pd(_mm256_castpd256_pd128(m0), _mm256_extractf128_pd(m0, 1));
    half = _mm_max_pd(half, _mm_unpackhi_pd(half, half));
    double result = _mm_cvtsd_f64(half);
    for (; i < count; ++i) {
        result = std::max(result, samples[i]);
    }
    return result;
}

inline bool can_read_ceiling() { return __builtin_cpu_supports("avx2") != 0; }

// Enough repetitions of a whole scan per timed stretch that the clock's
// own cost disappears: about 64 Ki samples.
inline int64_t repetitions_for(int64_t samples) {
    return std::max<int64_t>(1, (int64_t{1} << 16) / std::max<int64_t>(1, samples));
}

// Seconds that `reps` calls of `work` take.
template <typename Work>
double time_reps(int64_t reps, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t r = 0; r < reps; ++r) {
        work();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

// Times the subject with manual iteration times, and in the same iteration
// each reference, so that the ratios come from one run on the same data. Sets samples_per_s and,
// per reference, "vs_<name>": how many times faster the subject is (below 1: slower).
struct Reference {
    const char* counter;
    double seconds = 0;
};

template <typename Subject, typename... References>
void run_interleaved(benchmark::State& state, int64_t samples, Subject&& subject,
                     const std::vector<const char*>& counters, References&&... references) {
    const int64_t reps = repetitions_for(samples);
    std::vector<Reference> totals;
    for (const char* counter : counters) {
        totals.push_back(Reference{counter});
    }
    double subject_seconds = 0;
    // Each one is timed right after an untimed pass of its own, so that
    // every one finds the data where its own last pass left it, not where
    // the one before it (libebur128 reads its own copy) pushed it out.
    const auto warm_then_time = [reps](auto& work) {
        work();
        return time_reps(reps, work);
    };
    for (auto _ : state) {
        const double seconds = warm_then_time(subject);
        subject_seconds += seconds;
        state.SetIterationTime(seconds);
        size_t index = 0;
        ((totals[index++].seconds += warm_then_time(references)), ...);
    }
    const double scanned =
        static_cast<double>(samples * reps) * static_cast<double>(state.iterations());
    state.counters["samples_per_s"] = scanned / subject_seconds;
    for (const Reference& reference : totals) {
        state.counters[reference.counter] = reference.seconds / subject_seconds;
    }
}

// Fails the benchmark unless its references can run here and libebur128
// finds the exact loop's peaks: the comparison is only fair when both find
// the same thing.
inline bool references_ready(benchmark::State& state, const Signal& signal, EburPeak& ebur) {
    if (!can_read_ceiling()) {
        state.SkipWithError("no AVX2 on this processor for the read ceiling");
        return false;
    }
    std::string error;
    if (!ebur.open(signal, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    ebur.scan();
    if (!ebur.agrees(signal)) {
        state.SkipWithError("libebur128's sample peaks differ from the exact loop's");
        return false;
    }
    return true;
}

// The subject beside the references every peak benchmark shares, on the
// same block: the read ceiling, the exact scan and libebur128's sample
// peak ("vs_ceiling", "vs_exact", "vs_ebur128"), then any further ones,
// named in `counters`.
template <typename Subject, typename... More>
void run_beside_references(benchmark::State& state, const Signal& signal, EburPeak& ebur,
                           std::initializer_list<const char*> counters, Subject&& subject,
                           More&&... more) {
    const peak_scan_function exact = peak_kernel_function(peak_kernel::exact);
    std::vector<double> peaks(static_cast<size_t>(signal.channels));
    std::vector<const char*> names = {"vs_ceiling", "vs_exact", "vs_ebur128"};
    names.insert(names.end(), counters);
    run_interleaved(
        state, signal.count(), subject, names,
        [&] { benchmark::DoNotOptimize(read_ceiling(signal.samples.data(), signal.count())); },
        [&] {
            exact(signal.inputs.data(), signal.channels, signal.frames, peaks.data());
            benchmark::ClobberMemory();
        },
        [&] { ebur.scan(); }, more...);
}

// Every size, with a short minimum on the subject's time: each iteration
// also runs the references, some of them ten times slower.
inline void with_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"channels", "frames"})
        ->UseManualTime()
        ->MinTime(0.05)
        ->Unit(benchmark::kMicrosecond);
    for (const auto& size : sizes) {
        b->Args(size);
    }
}

}  // namespace peak_bench
