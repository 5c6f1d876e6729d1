// The AVX2 kernel: four samples per instruction, on x86-64 processors with
// AVX2, and its grouped update of four records at once.
#include "core/peak_kernel_entries.h"

#if ZELL_PEAK_X86

#include <immintrin.h>

#include <cstdint>

#include "core/peak_groups_avx2.h"

namespace {

using peak_groups::fold_four;
using peak_groups::measure_in_groups;
using peak_groups::scan_channels;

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
    return peak_exact_from(_mm_cvtsd_f64(half), samples, i, frames);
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
        peaks[c] = peak_exact_from(peaks[c], p[c], i, frames);
    }
    return _mm256_load_pd(peaks);
}

}  // namespace

// The vector lengths hosts use most take a four-channel scan written out
// for that length; the others take the loop.
ZELL_AVX2 void peak_scan_avx2(const double* const* inputs, int64_t channels, int64_t frames,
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

// The lengths of peak_scan_avx2 likewise.
ZELL_AVX2 int64_t peak_measure_avx2(const double* const* inputs, int64_t channels, int64_t frames,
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

#endif  // ZELL_PEAK_X86
