// The AVX-512 kernel, on x86-64 processors with AVX-512, and the grouped
// update of four records with its scans. Eight samples per instruction: the
// absolute value and the maximum are two instructions per register, as with
// AVX2, but on registers twice as wide, so where AVX2 spends three
// instructions of the vector ports per two loads, this spends two per load,
// the same as a bare maximum of four samples. Tails are masked: lanes past
// the vector keep their maxima, and the masked load reads nothing there.
#include "core/peak_kernel_entries.h"

#if ZELL_PEAK_X86

#include <immintrin.h>

#include <cstdint>

#include "core/peak_groups_avx2.h"

// The compiler's own AVX-512 intrinsics start their unmasked results from a
// deliberately undefined register, which its flow analysis takes for an
// uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

using peak_groups::fold_four;
using peak_groups::measure_in_groups;
using peak_groups::scan_channels;

ZELL_AVX512 inline __m512d avx512_step(__m512d acc, const double* at) {
    return _mm512_max_pd(_mm512_abs_pd(_mm512_loadu_pd(at)), acc);
}

// The last `left` samples, fewer than eight.
ZELL_AVX512 inline __m512d avx512_tail(__m512d acc, const double* at, int64_t left) {
    const auto lanes = static_cast<__mmask8>((1U << static_cast<unsigned>(left)) - 1U);
    return _mm512_mask_max_pd(acc, lanes, _mm512_abs_pd(_mm512_maskz_loadu_pd(lanes, at)), acc);
}

ZELL_AVX512 inline __m256d avx512_halves(__m512d acc) {
    return _mm256_max_pd(_mm512_castpd512_pd256(acc), _mm512_extractf64x4_pd(acc, 1));
}

ZELL_AVX512 double avx512_one(const double* samples, int64_t frames) {
    __m512d a0 = _mm512_set1_pd(peak_scan_start);
    __m512d a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    int64_t i = 0;
    for (; i + 64 <= frames; i += 64) {
        a0 = avx512_step(a0, samples + i);
        a1 = avx512_step(a1, samples + i + 8);
        a2 = avx512_step(a2, samples + i + 16);
        a3 = avx512_step(a3, samples + i + 24);
        a4 = avx512_step(a4, samples + i + 32);
        a5 = avx512_step(a5, samples + i + 40);
        a6 = avx512_step(a6, samples + i + 48);
        a7 = avx512_step(a7, samples + i + 56);
    }
    for (; i + 8 <= frames; i += 8) {
        a0 = avx512_step(a0, samples + i);
    }
    if (i < frames) {
        a1 = avx512_tail(a1, samples + i, frames - i);
    }
    a0 = _mm512_max_pd(a0, a1);
    // Vectors shorter than one pass never touched the other six.
    if (frames >= 64) {
        a0 = _mm512_max_pd(_mm512_max_pd(a0, _mm512_max_pd(a2, a3)),
                           _mm512_max_pd(_mm512_max_pd(a4, a5), _mm512_max_pd(a6, a7)));
    }
    const __m256d quarter = avx512_halves(a0);
    __m128d half = _mm_max_pd(_mm256_castpd256_pd128(quarter), _mm256_extractf128_pd(quarter, 1));
    half = _mm_max_pd(half, _mm_unpackhi_pd(half, half));
    return _mm_cvtsd_f64(half);
}

ZELL_AVX512 __m256d avx512_four(const double* const* inputs, int64_t frames) {
    const double* p0 = inputs[0];
    const double* p1 = inputs[1];
    const double* p2 = inputs[2];
    const double* p3 = inputs[3];
    __m512d a0 = _mm512_set1_pd(peak_scan_start);
    __m512d a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    int64_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        a0 = avx512_step(a0, p0 + i);
        b0 = avx512_step(b0, p0 + i + 8);
        a1 = avx512_step(a1, p1 + i);
        b1 = avx512_step(b1, p1 + i + 8);
        a2 = avx512_step(a2, p2 + i);
        b2 = avx512_step(b2, p2 + i + 8);
        a3 = avx512_step(a3, p3 + i);
        b3 = avx512_step(b3, p3 + i + 8);
    }
    if (i + 8 <= frames) {
        a0 = avx512_step(a0, p0 + i);
        a1 = avx512_step(a1, p1 + i);
        a2 = avx512_step(a2, p2 + i);
        a3 = avx512_step(a3, p3 + i);
        i += 8;
    }
    if (i < frames) {
        const int64_t left = frames - i;
        b0 = avx512_tail(b0, p0 + i, left);
        b1 = avx512_tail(b1, p1 + i, left);
        b2 = avx512_tail(b2, p2 + i, left);
        b3 = avx512_tail(b3, p3 + i, left);
    }
    const __m256d c0 = avx512_halves(_mm512_max_pd(a0, b0));
    const __m256d c1 = avx512_halves(_mm512_max_pd(a1, b1));
    const __m256d c2 = avx512_halves(_mm512_max_pd(a2, b2));
    const __m256d c3 = avx512_halves(_mm512_max_pd(a3, b3));
    return fold_four(c0, c1, c2, c3);
}

}  // namespace

ZELL_AVX512 void peak_scan_avx512(const double* const* inputs, int64_t channels, int64_t frames,
                                  double* peaks) {
    scan_channels<avx512_four, avx512_one>(inputs, channels, frames, peaks);
}

ZELL_AVX512 int64_t peak_measure_avx512(const double* const* inputs, int64_t channels,
                                        int64_t frames, level_records records,
                                        int32_t hold_length) {
    return measure_in_groups<avx512_four>(inputs, channels, frames, records, hold_length);
}

#pragma GCC diagnostic pop

#endif  // ZELL_PEAK_X86
