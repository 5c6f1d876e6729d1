// Four channels in one AVX2 register: the fold of their maxima, a block's
// scan four channels a pass, and the grouped record update. Inline and
// compiled for AVX2, so that the AVX-512 kernel, built for the wider
// target, takes them in place with its own scans.
#pragma once

#include "core/peak_kernel_entries.h"

#if ZELL_PEAK_X86

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/levels.h"

static_assert(peak_measure_group == 4, "a group is the four lanes of one register");

namespace peak_groups {

// The four lanes of each of four channels' maxima folded into one register
// [peak 0, peak 1, peak 2, peak 3] without leaving the registers.
ZELL_AVX2 inline __m256d fold_four(__m256d a0, __m256d a1, __m256d a2, __m256d a3) {
    const __m256d t01 = _mm256_max_pd(_mm256_unpacklo_pd(a0, a1), _mm256_unpackhi_pd(a0, a1));
    const __m256d t23 = _mm256_max_pd(_mm256_unpacklo_pd(a2, a3), _mm256_unpackhi_pd(a2, a3));
    return _mm256_max_pd(_mm256_permute2f128_pd(t01, t23, 0x20),
                         _mm256_permute2f128_pd(t01, t23, 0x31));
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
    if (frames <= peak_four_channel_longest) {
        for (; k + 4 <= channels; k += 4) {
            _mm256_storeu_pd(peaks + k, four(inputs + k, frames));
        }
    }
    for (; k < channels; ++k) {
        peaks[k] = one(inputs[k], frames);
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
    if (frames > peak_four_channel_longest || channels < peak_measure_group) {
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

}  // namespace peak_groups

#endif  // ZELL_PEAK_X86
