// The SSE2 kernel: two samples per instruction, on every x86-64 processor.
#include "core/peak_kernel_entries.h"

#if ZELL_PEAK_X86

#include <immintrin.h>

#include <cstdint>

namespace {

// All bits but the sign, so an AND with it gives |x|: -0.0 becomes +0.0, and a NaN stays a NaN.
inline __m128d sse2_abs_mask() { return _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL)); }

// max(|x|, acc): the absolute value first, the accumulator second.
inline __m128d sse2_step(__m128d acc, const double* at, __m128d mask) {
    // The operand order matters: maxpd returns its second operand when either one is NaN or both
    // are zero. With acc second, a NaN sample leaves the running maximum as it was; swapped, the
    // NaN would replace it.
    return _mm_max_pd(_mm_and_pd(_mm_loadu_pd(at), mask), acc);
}

// Four independent accumulators let the steps overlap instead of each waiting for the one before.
// With 13 frames, the first loop takes samples 0 to 7, the pair loop 8 to 11, and the exact loop
// sample 12. Zero frames give peak_scan_start.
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
    // Copies the high lane over the low one, so the low lane ends up with the larger of the two.
    a0 = _mm_max_pd(a0, _mm_unpackhi_pd(a0, a0));
    return peak_exact_from(_mm_cvtsd_f64(a0), samples, i, frames);
}

// Gives each of four channels two accumulators, a for the even pairs and b for the odd ones. It
// reads exactly four pointers and writes exactly four peaks.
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
    // At most one whole pair is left here, so an if is enough. Advancing i makes the test below
    // see whether an odd sample remains.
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
    // An even frame count has no tail, so both pairs can be stored directly. Otherwise one sample
    // per channel goes through the exact loop.
    if (i == frames) {
        _mm_storeu_pd(peaks, m01);
        _mm_storeu_pd(peaks + 2, m23);
        return;
    }
    peaks[0] = peak_exact_from(_mm_cvtsd_f64(m01), p0, i, frames);
    peaks[1] = peak_exact_from(_mm_cvtsd_f64(_mm_unpackhi_pd(m01, m01)), p1, i, frames);
    peaks[2] = peak_exact_from(_mm_cvtsd_f64(m23), p2, i, frames);
    peaks[3] = peak_exact_from(_mm_cvtsd_f64(_mm_unpackhi_pd(m23, m23)), p3, i, frames);
}

}  // namespace

void peak_scan_sse2(const double* const* inputs, int64_t channels, int64_t frames, double* peaks) {
    int64_t k = 0;
    if (frames <= peak_four_channel_longest) {
        for (; k + 4 <= channels; k += 4) {
            sse2_four(inputs + k, frames, peaks + k);
        }
    }
    // Takes the one to three channels left after the groups, or every channel when the vectors are
    // too long for grouping. Ten channels of 64 frames make two groups, then channels 8 and 9
    // alone.
    for (; k < channels; ++k) {
        peaks[k] = sse2_one(inputs[k], frames);
    }
}

#endif  // ZELL_PEAK_X86
