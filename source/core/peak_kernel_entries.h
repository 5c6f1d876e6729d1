// What the peak kernels' files share: which processors the wide kernels are
// built for, the exact loop their tails take, and each instruction set's
// entry points, which peak_kernels.cpp chooses among at load. Internal to
// the core: callers include core/peak_kernels.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/peak_kernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#define ZELL_PEAK_X86 1
#else
#define ZELL_PEAK_X86 0
#endif

// Why the wide kernels give the exact loop's bits: each lane keeps its own
// running maximum with max(|x|, acc), which answers acc unless |x| is
// greater, the exact loop's test, so a not-a-number sample never enters a
// lane. The lanes then hold -1.0 or non-negative numbers without -0.0 (the
// absolute value clears the sign), whose maximum is one bit pattern in
// whatever order lanes are combined. Tails shorter than one register run
// the exact loop from the combined maximum.

// The exact loop from a given running maximum.
inline double peak_exact_from(double maximum, const double* samples, int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) {
        const double magnitude = std::fabs(samples[i]);
        if (magnitude > maximum) {
            maximum = magnitude;
        }
    }
    return maximum;
}

// Vectors up to this length are scanned four channels per pass: their
// loops are too short to keep enough independent maxima busy alone.
inline constexpr int64_t peak_four_channel_longest = peak_measure_longest;

#if ZELL_PEAK_X86

// Compiled for the wider instruction sets function by function, so the rest
// of the code (and the module) runs on any x86-64 processor; they are only
// called when the processor has them.
#define ZELL_AVX2 __attribute__((target("avx2")))
#define ZELL_AVX512 __attribute__((target("avx512f")))

// peak_kernel_sse2.cpp
void peak_scan_sse2(const double* const* inputs, int64_t channels, int64_t frames, double* peaks);

// peak_kernel_avx2.cpp
ZELL_AVX2 void peak_scan_avx2(const double* const* inputs, int64_t channels, int64_t frames,
                              double* peaks);
ZELL_AVX2 int64_t peak_measure_avx2(const double* const* inputs, int64_t channels, int64_t frames,
                                    level_records records, int32_t hold_length);

// peak_kernel_avx512.cpp
ZELL_AVX512 void peak_scan_avx512(const double* const* inputs, int64_t channels, int64_t frames,
                                  double* peaks);
ZELL_AVX512 int64_t peak_measure_avx512(const double* const* inputs, int64_t channels,
                                        int64_t frames, level_records records, int32_t hold_length);

#endif  // ZELL_PEAK_X86
