#include "core/peak_kernels.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/levels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#define ZELL_PEAK_X86 1
#include <immintrin.h>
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

namespace {

// The exact loop from a given running maximum.
inline double exact_from(double maximum, const double* samples, int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) {
        const double magnitude = std::fabs(samples[i]);
        if (magnitude > maximum) {
            maximum = magnitude;
        }
    }
    return maximum;
}

void scan_exact(const double* const* inputs, int64_t channels, int64_t frames, double* peaks) {
    for (int64_t k = 0; k < channels; ++k) {
        peaks[k] = exact_from(peak_scan_start, inputs[k], 0, frames);
    }
}

// Kernels without a grouped update leave every channel to the caller.
int64_t measure_none(const double* const*, int64_t, int64_t, level_records, int32_t) { return 0; }

#if ZELL_PEAK_X86

// Vectors up to this length are scanned four channels per pass: their
// loops are too short to keep enough independent maxima busy alone.
constexpr int64_t short_vector = peak_measure_longest;
static_assert(peak_measure_group == 4, "a group is the four lanes of one register");

// ------------------------------------------------------------------ SSE2

inline __m128d sse2_abs_mask() { return _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL)); }

// max(|x|, acc): the absolute value first, the accumulator second.
inline __m128d sse2_step(__m128d acc, const double* at, __m128d mask) {
    return _mm_max_pd(_mm_and_pd(_mm_loadu_pd(at), mask), acc);
}

double sse2_one(const double* samples, int64_t frames) {
    const __m128d mask = sse2_abs_mask();
    __m128d a0 = _mm_set1_pd(peak_scan_start);
    __m128d a1 = a0;
    __m128d a2 = a0;
    __m128d a3 = a0;
    int64_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        a0 = sse2_step(a0, samples + i, mask);
        a1 = sse2_step(a1, samples + i + 2, mask);
        a2 = sse2_step(a2, samples + i + 4, mask);
        a3 = sse2_step(a3, samples + i + 6, mask);
    }
    for (; i + 2 <= frames; i += 2) {
        a0 = sse2_step(a0, samples + i, mask);
    }
    a0 = _mm_max_pd(_mm_max_pd(a0, a1), _mm_max_pd(a2, a3));
    a0 = _mm_max_pd(a0, _mm_unpackhi_pd(a0, a0));
    return exact_from(_mm_cvtsd_f64(a0), samples, i, frames);
}

void sse2_four(const double* const* inputs, int64_t frames, double* peaks) {
    const __m128d mask = sse2_abs_mask();
    const double* p0 = inputs[0];
    const double* p1 = inputs[1];
    const double* p2 = inputs[2];
    const double* p3 = inputs[3];
    __m128d a0 = _mm_set1_pd(peak_scan_start);
    __m128d a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    int64_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        a0 = sse2_step(a0, p0 + i, mask);
        b0 = sse2_step(b0, p0 + i + 2, mask);
        a1 = sse2_step(a1, p1 + i, mask);
        b1 = sse2_step(b1, p1 + i + 2, mask);
        a2 = sse2_step(a2, p2 + i, mask);
        b2 = sse2_step(b2, p2 + i + 2, mask);
        a3 = sse2_step(a3, p3 + i, mask);
        b3 = sse2_step(b3, p3 + i + 2, mask);
    }
    if (i + 2 <= frames) {
        a0 = sse2_step(a0, p0 + i, mask);
        a1 = sse2_step(a1, p1 + i, mask);
        a2 = sse2_step(a2, p2 + i, mask);
        a3 = sse2_step(a3, p3 + i, mask);
        i += 2;
    }
    a0 = _mm_max_pd(a0, b0);
    a1 = _mm_max_pd(a1, b1);
    a2 = _mm_max_pd(a2, b2);
    a3 = _mm_max_pd(a3, b3);
    // Lane pairs folded across channels: [peak 0, peak 1] and [peak 2, peak 3].
    const __m128d m01 = _mm_max_pd(_mm_unpacklo_pd(a0, a1), _mm_unpackhi_pd(a0, a1));
    const __m128d m23 = _mm_max_pd(_mm_unpacklo_pd(a2, a3), _mm_unpackhi_pd(a2, a3));
    if (i == frames) {
        _mm_storeu_pd(peaks, m01);
        _mm_storeu_pd(peaks + 2, m23);
        return;
    }
    peaks[0] = exact_from(_mm_cvtsd_f64(m01), p0, i, frames);
    peaks[1] = exact_from(_mm_cvtsd_f64(_mm_unpackhi_pd(m01, m01)), p1, i, frames);
    peaks[2] = exact_from(_mm_cvtsd_f64(m23), p2, i, frames);
    peaks[3] = exact_from(_mm_cvtsd_f64(_mm_unpackhi_pd(m23, m23)), p3, i, frames);
}

void scan_sse2(const double* const* inputs, int64_t channels, int64_t frames, double* peaks) {
    int64_t k = 0;
    if (frames <= short_vector) {
        for (; k + 4 <= channels; k += 4) {
            sse2_four(inputs + k, frames, peaks + k);
        }
    }
    for (; k < channels; ++k) {
        peaks[k] = sse2_one(inputs[k], frames);
    }
}

// ------------------------------------------------------------------ AVX2
// Compiled for AVX2 function by function, so the rest of the file (and the
// module) runs on any x86-64 processor; only called when it has AVX2.

#define ZELL_AVX2 __attribute__((target("avx2")))

ZELL_AVX2 inline __m256d avx2_abs_mask() {
    return _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
}

ZELL_AVX2 inline __m256d avx2_step(__m256d acc, const double* at, __m256d mask) {
    return _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(at), mask), acc);
}

// Eight independent maxima: enough to cover the maximum's latency at two
// loads per cycle on long vectors.
ZELL_AVX2 double avx2_one(const double* samples, int64_t frames) {
    const __m256d mask = avx2_abs_mask();
    __m256d a0 = _mm256_set1_pd(peak_scan_start);
    __m256d a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    int64_t i = 0;
    for (; i + 32 <= frames; i += 32) {
        a0 = avx2_step(a0, samples + i, mask);
        a1 = avx2_step(a1, samples + i + 4, mask);
        a2 = avx2_step(a2, samples + i + 8, mask);
        a3 = avx2_step(a3, samples + i + 12, mask);
        a4 = avx2_step(a4, samples + i + 16, mask);
        a5 = avx2_step(a5, samples + i + 20, mask);
        a6 = avx2_step(a6, samples + i + 24, mask);
        a7 = avx2_step(a7, samples + i + 28, mask);
    }
    for (; i + 4 <= frames; i += 4) {
        a0 = avx2_step(a0, samples + i, mask);
    }
    a0 = _mm256_max_pd(_mm256_max_pd(_mm256_max_pd(a0, a1), _mm256_max_pd(a2, a3)),
                       _mm256_max_pd(_mm256_max_pd(a4, a5), _mm256_max_pd(a6, a7)));
    __m128d half = _mm_max_pd(_mm256_castpd256_pd128(a0), _mm256_extractf128_pd(a0, 1));
    half = _mm_max_pd(half, _mm_unpackhi_pd(half, half));
    return exact_from(_mm_cvtsd_f64(half), samples, i, frames);
}

// The four lanes of each of four channels' maxima folded into one register
// [peak 0, peak 1, peak 2, peak 3] without leaving the registers.
ZELL_AVX2 inline __m256d fold_four(__m256d a0, __m256d a1, __m256d a2, __m256d a3) {
    const __m256d t01 = _mm256_max_pd(_mm256_unpacklo_pd(a0, a1), _mm256_unpackhi_pd(a0, a1));
    const __m256d t23 = _mm256_max_pd(_mm256_unpacklo_pd(a2, a3), _mm256_unpackhi_pd(a2, a3));
    return _mm256_max_pd(_mm256_permute2f128_pd(t01, t23, 0x20),
                         _mm256_permute2f128_pd(t01, t23, 0x31));
}

// The eight maxima of a four-channel scan: two for each channel, one for
// the first four samples of each eight and one for the last four.
struct avx2_four_maxima {
    __m256d a0, a1, a2, a3, b0, b1, b2, b3;
};

// Frames i to i + 7 of each of the four channels.
ZELL_AVX2 inline __attribute__((always_inline)) void avx2_four_pass(avx2_four_maxima& m,
                                                                    const double* const* p,
                                                                    int64_t i, __m256d mask) {
    m.a0 = avx2_step(m.a0, p[0] + i, mask);
    m.b0 = avx2_step(m.b0, p[0] + i + 4, mask);
    m.a1 = avx2_step(m.a1, p[1] + i, mask);
    m.b1 = avx2_step(m.b1, p[1] + i + 4, mask);
    m.a2 = avx2_step(m.a2, p[2] + i, mask);
    m.b2 = avx2_step(m.b2, p[2] + i + 4, mask);
    m.a3 = avx2_step(m.a3, p[3] + i, mask);
    m.b3 = avx2_step(m.b3, p[3] + i + 4, mask);
}

// `passes` passes from frame i, written out one after the other.
template <int64_t passes>
ZELL_AVX2 inline __attribute__((always_inline)) void avx2_four_passes(avx2_four_maxima& m,
                                                                      const double* const* p,
                                                                      int64_t i, __m256d mask) {
    if constexpr (passes > 0) {
        avx2_four_pass(m, p, i, mask);
        avx2_four_passes<passes - 1>(m, p, i + 8, mask);
    }
}

// Four channels of `frames` frames each or, when `known` is not 0, of
// exactly `known`. Then the passes are written out whole, with no loop
// counter and no loop exit to predict; at vectors of 64, the loop's eight
// passes took up to a quarter longer.
template <int64_t known>
ZELL_AVX2 __m256d avx2_four(const double* const* inputs, int64_t frames) {
    if constexpr (known != 0) {
        frames = known;
    }
    const __m256d mask = avx2_abs_mask();
    const double* const p[4] = {inputs[0], inputs[1], inputs[2], inputs[3]};
    const __m256d start = _mm256_set1_pd(peak_scan_start);
    avx2_four_maxima m{start, start, start, start, start, start, start, start};
    int64_t i = 0;
    if constexpr (known != 0) {
        avx2_four_passes<known / 8>(m, p, 0, mask);
        i = known / 8 * 8;
    } else {
        for (; i + 8 <= frames; i += 8) {
            avx2_four_pass(m, p, i, mask);
        }
    }
    if (i + 4 <= frames) {
        m.a0 = avx2_step(m.a0, p[0] + i, mask);
        m.a1 = avx2_step(m.a1, p[1] + i, mask);
        m.a2 = avx2_step(m.a2, p[2] + i, mask);
        m.a3 = avx2_step(m.a3, p[3] + i, mask);
        i += 4;
    }
    const __m256d folded = fold_four(_mm256_max_pd(m.a0, m.b0), _mm256_max_pd(m.a1, m.b1),
                                     _mm256_max_pd(m.a2, m.b2), _mm256_max_pd(m.a3, m.b3));
    if (i == frames) {
        return folded;
    }
    alignas(32) double peaks[4];
    _mm256_store_pd(peaks, folded);
    for (int c = 0; c < 4; ++c) {
        peaks[c] = exact_from(peaks[c], p[c], i, frames);
    }
    return _mm256_load_pd(peaks);
}

// A kernel's scans of one channel and of four channels at once, the latter
// giving [peak 0, peak 1, peak 2, peak 3] of inputs[0..3].
using one_channel_scan = double (*)(const double* samples, int64_t frames);
using four_channel_scan = __m256d (*)(const double* const* inputs, int64_t frames);

// A kernel's scan of a block of channels: short vectors four channels a
// pass, the rest one at a time. Always inlined, so that the AVX-512 kernel,
// compiled for the wider target, takes its own scans in place.
template <four_channel_scan four, one_channel_scan one>
ZELL_AVX2 inline __attribute__((always_inline)) void scan_channels(const double* const* inputs,
                                                                   int64_t channels, int64_t frames,
                                                                   double* peaks) {
    int64_t k = 0;
    if (frames <= short_vector) {
        for (; k + 4 <= channels; k += 4) {
            _mm256_storeu_pd(peaks + k, four(inputs + k, frames));
        }
    }
    for (; k < channels; ++k) {
        peaks[k] = one(inputs[k], frames);
    }
}

// The vector lengths hosts use most take a four-channel scan written out
// for that length; the others take the loop.
ZELL_AVX2 void scan_avx2(const double* const* inputs, int64_t channels, int64_t frames,
                         double* peaks) {
    switch (frames) {
        case 32:
            return scan_channels<avx2_four<32>, avx2_one>(inputs, channels, frames, peaks);
        case 64:
            return scan_channels<avx2_four<64>, avx2_one>(inputs, channels, frames, peaks);
        case 128:
            return scan_channels<avx2_four<128>, avx2_one>(inputs, channels, frames, peaks);
        default:
            return scan_channels<avx2_four<0>, avx2_one>(inputs, channels, frames, peaks);
    }
}

// ---------------------------------------------- grouped record update
// measure_vector on four records at once, one lane per record, in the same
// operations and order (a multiplication and then an addition, never fused),
// so that every lane gets the scalar update's bits. The records' fields are
// read and written whole: amplitude and peak side by side in 16 bytes, and
// the 32-bit countdown alone; nothing after it is read or written.

struct update_constants {
    __m256i frames;       // the vector length in every lane
    __m256d hold_length;  // the hold of a new peak, in each lane's low 32 bits
};

ZELL_AVX2 inline update_constants avx2_update_constants(int64_t frames, int32_t hold_length) {
    return {_mm256_set1_epi64x(frames), _mm256_castsi256_pd(_mm256_set1_epi64x(hold_length))};
}

ZELL_AVX2 inline __m256d avx2_pair(const char* low, const char* high) {
    return _mm256_insertf128_pd(
        _mm256_castpd128_pd256(_mm_loadu_pd(reinterpret_cast<const double*>(low))),
        _mm_loadu_pd(reinterpret_cast<const double*>(high)), 1);
}

// Records r, r + stride, r + 2 stride and r + 3 stride, from their vectors'
// peaks in the lanes of `vector_max`.
ZELL_AVX2 inline void avx2_update_four(char* r, int64_t stride, __m256d vector_max,
                                       const update_constants& c) {
    char* const r0 = r;
    char* const r1 = r + stride;
    char* const r2 = r + 2 * stride;
    char* const r3 = r + 3 * stride;
    constexpr int64_t hold_at = offsetof(meter_levels, hold_samples);
    // [amplitude, peak] of records 0 and 2, then of 1 and 3, into lanes
    // ordered 0 1 2 3.
    const __m256d ap02 = avx2_pair(r0, r2);
    const __m256d ap13 = avx2_pair(r1, r3);
    __m256d amplitude = _mm256_unpacklo_pd(ap02, ap13);
    __m256d peak = _mm256_unpackhi_pd(ap02, ap13);
    // Each countdown read alone, 4 bytes, into the low half of a 64-bit
    // lane whose high half is 0: the bytes after it are the caller's.
    const __m128i h01 =
        _mm_unpacklo_epi64(_mm_loadu_si32(r0 + hold_at), _mm_loadu_si32(r1 + hold_at));
    const __m128i h23 =
        _mm_unpacklo_epi64(_mm_loadu_si32(r2 + hold_at), _mm_loadu_si32(r3 + hold_at));
    // The countdown by the vector length; the low 32 bits wrap as the
    // 32-bit arithmetic does.
    const __m256i hold =
        _mm256_sub_epi64(_mm256_inserti128_si256(_mm256_castsi128_si256(h01), h23, 1), c.frames);

    // Ballistics as the scalar update works them: the step limited (the
    // minimum answers the limit for a not-a-number step, and the limit
    // itself when the two are equal), then the share of it taken, 1.0 for
    // a rise.
    const __m256d step =
        _mm256_min_pd(_mm256_sub_pd(vector_max, amplitude), _mm256_set1_pd(meter_rise_limit));
    const __m256d share =
        _mm256_blendv_pd(_mm256_set1_pd(meter_fall_coefficient), _mm256_set1_pd(1.0),
                         _mm256_cmp_pd(step, _mm256_setzero_pd(), _CMP_GT_OQ));
    amplitude = _mm256_add_pd(amplitude, _mm256_mul_pd(share, step));

    // Hold expiry, on the sign of the 32-bit countdown moved to the top of
    // its lane.
    peak = _mm256_blendv_pd(peak, _mm256_set1_pd(meter_released_peak),
                            _mm256_castsi256_pd(_mm256_slli_epi64(hold, 32)));
    // A new peak, or else the clearing of a channel whose peak has fallen
    // to the silence floor.
    const __m256d rises = _mm256_cmp_pd(amplitude, peak, _CMP_GT_OQ);
    const __m256d kept =
        _mm256_or_pd(rises, _mm256_cmp_pd(peak, _mm256_set1_pd(meter_silence_floor), _CMP_GT_OQ));
    peak = _mm256_and_pd(_mm256_blendv_pd(peak, amplitude, rises), kept);
    amplitude = _mm256_and_pd(amplitude, kept);
    const __m256d countdown =
        _mm256_and_pd(_mm256_blendv_pd(_mm256_castsi256_pd(hold), c.hold_length, rises), kept);

    const __m256d ap01 = _mm256_unpacklo_pd(amplitude, peak);
    const __m256d ap23 = _mm256_unpackhi_pd(amplitude, peak);
    _mm_storeu_pd(reinterpret_cast<double*>(r0), _mm256_castpd256_pd128(ap01));
    _mm_storeu_pd(reinterpret_cast<double*>(r1), _mm256_castpd256_pd128(ap23));
    _mm_storeu_pd(reinterpret_cast<double*>(r2), _mm256_extractf128_pd(ap01, 1));
    _mm_storeu_pd(reinterpret_cast<double*>(r3), _mm256_extractf128_pd(ap23, 1));
    const __m128 low = _mm_castpd_ps(_mm256_castpd256_pd128(countdown));
    const __m128 high = _mm_castpd_ps(_mm256_extractf128_pd(countdown, 1));
    _mm_store_ss(reinterpret_cast<float*>(r0 + hold_at), low);
    _mm_store_ss(reinterpret_cast<float*>(r1 + hold_at), _mm_movehl_ps(low, low));
    _mm_store_ss(reinterpret_cast<float*>(r2 + hold_at), high);
    _mm_store_ss(reinterpret_cast<float*>(r3 + hold_at), _mm_movehl_ps(high, high));
}

// The grouped update with a kernel's four-channel scan. Each group's scan
// starts before the group before it is updated: an update waits for the
// last maximum of its scan, and the next scan keeps the processor busy
// meanwhile.
template <four_channel_scan four>
ZELL_AVX2 inline int64_t measure_in_groups(const double* const* inputs, int64_t channels,
                                           int64_t frames, level_records records,
                                           int32_t hold_length) {
    if (frames > short_vector || channels < peak_measure_group) {
        return 0;
    }
    const update_constants c = avx2_update_constants(frames, hold_length);
    char* const first = static_cast<char*>(records.first);
    __m256d pending = four(inputs, frames);
    int64_t k = 4;
    for (; k + 4 <= channels; k += 4) {
        const __m256d next = four(inputs + k, frames);
        avx2_update_four(first + (k - 4) * records.stride, records.stride, pending, c);
        pending = next;
    }
    avx2_update_four(first + (k - 4) * records.stride, records.stride, pending, c);
    return k;
}

// The lengths of scan_avx2 likewise.
ZELL_AVX2 int64_t measure_avx2(const double* const* inputs, int64_t channels, int64_t frames,
                               level_records records, int32_t hold_length) {
    switch (frames) {
        case 32:
            return measure_in_groups<avx2_four<32>>(inputs, channels, frames, records, hold_length);
        case 64:
            return measure_in_groups<avx2_four<64>>(inputs, channels, frames, records, hold_length);
        case 128:
            return measure_in_groups<avx2_four<128>>(inputs, channels, frames, records,
                                                     hold_length);
        default:
            return measure_in_groups<avx2_four<0>>(inputs, channels, frames, records, hold_length);
    }
}

// ---------------------------------------------------------------- AVX-512
// Eight samples per instruction. The absolute value and the maximum are two
// instructions per register, as with AVX2, but on registers twice as wide:
// where AVX2 spends three instructions of the vector ports per two loads,
// this spends two per load, the same as a bare maximum of four samples.
// Tails are masked: lanes past the vector keep their maxima, and the masked
// load reads nothing there.

#define ZELL_AVX512 __attribute__((target("avx512f")))

// The compiler's own AVX-512 intrinsics start their unmasked results from a
// deliberately undefined register, which its flow analysis takes for an
// uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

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

ZELL_AVX512 void scan_avx512(const double* const* inputs, int64_t channels, int64_t frames,
                             double* peaks) {
    scan_channels<avx512_four, avx512_one>(inputs, channels, frames, peaks);
}

ZELL_AVX512 int64_t measure_avx512(const double* const* inputs, int64_t channels, int64_t frames,
                                   level_records records, int32_t hold_length) {
    return measure_in_groups<avx512_four>(inputs, channels, frames, records, hold_length);
}

#pragma GCC diagnostic pop

bool processor_has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

#endif  // ZELL_PEAK_X86

bool available(peak_kernel kind) {
    switch (kind) {
        case peak_kernel::exact:
            return true;
        case peak_kernel::sse2:
            return ZELL_PEAK_X86 != 0;
        case peak_kernel::avx2:
#if ZELL_PEAK_X86
        {
            static const bool has_avx2 = processor_has_avx2();
            return has_avx2;
        }
#else
            return false;
#endif
        case peak_kernel::avx512:
#if ZELL_PEAK_X86
        {
            static const bool has_avx512 = processor_has_avx512();
            return has_avx512;
        }
#else
            return false;
#endif
    }
    return false;
}

// Until the choice at load has run (only code running before it, during the
// same load, can see this), scans take the exact loop: the same results.
constinit std::atomic<peak_scan_function> selected_scan{scan_exact};
constinit std::atomic<peak_measure_function> selected_measure{measure_none};
constinit std::atomic<int> selected_kind{static_cast<int>(peak_kernel::exact)};

// The one read of the environment, when the code is loaded.
const bool chosen_at_load = [] {
    const peak_kernel kind = peak_kernel_choice(std::getenv(peak_kernel_variable));
    selected_scan.store(peak_kernel_function(kind), std::memory_order_relaxed);
    selected_measure.store(peak_measure_kernel_function(kind), std::memory_order_relaxed);
    selected_kind.store(static_cast<int>(kind), std::memory_order_relaxed);
    return true;
}();

}  // namespace

double peak_scan_exact_one(const double* samples, int64_t frames) {
    return exact_from(peak_scan_start, samples, 0, frames);
}

bool peak_kernel_available(peak_kernel kind) { return available(kind); }

peak_scan_function peak_kernel_function(peak_kernel kind) {
    if (!available(kind)) {
        return nullptr;
    }
    switch (kind) {
        case peak_kernel::exact:
            return scan_exact;
#if ZELL_PEAK_X86
        case peak_kernel::sse2:
            return scan_sse2;
        case peak_kernel::avx2:
            return scan_avx2;
        case peak_kernel::avx512:
            return scan_avx512;
#else
        default:
            break;
#endif
    }
    return nullptr;
}

peak_measure_function peak_measure_kernel_function(peak_kernel kind) {
    if (!available(kind) || !peak_grouped_update_built) {
        return measure_none;
    }
    switch (kind) {
#if ZELL_PEAK_X86
        case peak_kernel::avx2:
            return measure_avx2;
        case peak_kernel::avx512:
            return measure_avx512;
#endif
        default:
            break;
    }
    return measure_none;
}

const char* peak_kernel_name(peak_kernel kind) {
    switch (kind) {
        case peak_kernel::exact:
            return "exact";
        case peak_kernel::sse2:
            return "sse2";
        case peak_kernel::avx2:
            return "avx2";
        case peak_kernel::avx512:
            return "avx512";
    }
    return "exact";
}

peak_kernel peak_kernel_choice(const char* forced) {
    constexpr peak_kernel by_preference[] = {peak_kernel::avx512, peak_kernel::avx2,
                                             peak_kernel::sse2, peak_kernel::exact};
    if (forced != nullptr) {
        for (const peak_kernel kind : by_preference) {
            if (std::strcmp(forced, peak_kernel_name(kind)) == 0 && available(kind)) {
                return kind;
            }
        }
    }
    for (const peak_kernel kind : by_preference) {
        if (available(kind)) {
            return kind;
        }
    }
    return peak_kernel::exact;
}

peak_kernel peak_kernel_selected() {
    static_cast<void>(chosen_at_load);
    return static_cast<peak_kernel>(selected_kind.load(std::memory_order_relaxed));
}

void peak_scan(const double* const* inputs, int64_t channels, int64_t frames, double* peaks) {
    selected_scan.load(std::memory_order_relaxed)(inputs, channels, frames, peaks);
}

int64_t peak_measure_groups(const double* const* inputs, int64_t channels, int64_t frames,
                            level_records records, int32_t hold_length) {
    return selected_measure.load(std::memory_order_relaxed)(inputs, channels, frames, records,
                                                            hold_length);
}
