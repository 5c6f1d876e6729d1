#include "sample_split.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MINIHOST_SPLIT_AVX2 1
#endif

#include "processor_features.hpp"

namespace minihost::cli {

namespace {

constexpr double integer_scale = 0x1p-31;

// Splits interleaved frames into one array per channel, converting as it
// goes; with the channel count known to the compiler the inner loop is a
// fixed set of stores.
template <int64_t Channels, typename Sample, typename Convert>
void split_fixed(const Sample* in, double* const* outs, int64_t frames, Convert convert) {
    for (int64_t c = 0; c < Channels; ++c) {
        double* __restrict out = outs[c];
        const Sample* __restrict from = in + c;
        for (int64_t i = 0; i < frames; ++i) {
            out[i] = convert(from[i * Channels]);
        }
    }
}

#if defined(__SSE2__)
// Integer frames whose channel count is a multiple of four, two frames at a
// time: each group of four channels of two frames becomes four pairs of
// doubles, one store per channel.
void split_ints_by_four(const int* in, int64_t channels, double* const* outs, int64_t frames,
                        double scale) {
    const __m128d factor = _mm_set1_pd(scale);
    int64_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        const int* first = in + i * channels;
        const int* second = first + channels;
        for (int64_t c = 0; c < channels; c += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + c));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + c));
            const __m128i low = _mm_unpacklo_epi32(a, b);   // c, c+1 of both frames
            const __m128i high = _mm_unpackhi_epi32(a, b);  // c+2, c+3
            _mm_storeu_pd(outs[c] + i, _mm_mul_pd(_mm_cvtepi32_pd(low), factor));
            _mm_storeu_pd(outs[c + 1] + i,
                          _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(low, 8)), factor));
            _mm_storeu_pd(outs[c + 2] + i, _mm_mul_pd(_mm_cvtepi32_pd(high), factor));
            _mm_storeu_pd(outs[c + 3] + i,
                          _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(high, 8)), factor));
        }
    }
    for (; i < frames; ++i) {
        for (int64_t c = 0; c < channels; ++c) {
            outs[c][i] = static_cast<double>(in[i * channels + c]) * scale;
        }
    }
}
#endif

#if defined(MINIHOST_SPLIT_AVX2)
// Integer frames whose channel count is a multiple of eight, on processors
// with AVX2: each 8 x 8 tile of frames and channels is transposed in
// registers and stored as eight runs of eight doubles.
__attribute__((target("avx2"))) void split_ints_by_eight(const int* in, int64_t channels,
                                                         double* const* outs, int64_t frames,
                                                         double scale) {
    const __m256d factor = _mm256_set1_pd(scale);
    const int64_t whole = frames - frames % 8;
    for (int64_t c = 0; c < channels; c += 8) {
        // The group's outputs in registers: otherwise every store through
        // one of them could change the table and forces it to be read again.
        double* const o0 = outs[c];
        double* const o1 = outs[c + 1];
        double* const o2 = outs[c + 2];
        double* const o3 = outs[c + 3];
        double* const o4 = outs[c + 4];
        double* const o5 = outs[c + 5];
        double* const o6 = outs[c + 6];
        double* const o7 = outs[c + 7];
        for (int64_t i = 0; i < whole; i += 8) {
            const int* row = in + i * channels + c;
// Macros rather than lambdas: a lambda does not take the function's target.
#define MINIHOST_LOAD_ROW(k) \
    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + (k)*channels))
            const __m256i r0 = MINIHOST_LOAD_ROW(0), r1 = MINIHOST_LOAD_ROW(1);
            const __m256i r2 = MINIHOST_LOAD_ROW(2), r3 = MINIHOST_LOAD_ROW(3);
            const __m256i r4 = MINIHOST_LOAD_ROW(4), r5 = MINIHOST_LOAD_ROW(5);
            const __m256i r6 = MINIHOST_LOAD_ROW(6), r7 = MINIHOST_LOAD_ROW(7);
            const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpackhi_epi32(r0, r1);
            const __m256i t2 = _mm256_unpacklo_epi32(r2, r3), t3 = _mm256_unpackhi_epi32(r2, r3);
            const __m256i t4 = _mm256_unpacklo_epi32(r4, r5), t5 = _mm256_unpackhi_epi32(r4, r5);
            const __m256i t6 = _mm256_unpacklo_epi32(r6, r7), t7 = _mm256_unpackhi_epi32(r6, r7);
            // u_k holds channel k (low lane) and k + 4 (high lane) of four frames.
            const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
            const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
            const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
            const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
#define MINIHOST_STORE_RUN(out, ints)                                                             \
    do {                                                                                          \
        const __m256i run = (ints);                                                               \
        _mm256_storeu_pd((out),                                                                   \
                         _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(run)), factor)); \
        _mm256_storeu_pd(                                                                         \
            (out) + 4,                                                                            \
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(run, 1)), factor));         \
    } while (false)
            MINIHOST_STORE_RUN(o0 + i, _mm256_permute2x128_si256(u0, u4, 0x20));
            MINIHOST_STORE_RUN(o4 + i, _mm256_permute2x128_si256(u0, u4, 0x31));
            MINIHOST_STORE_RUN(o1 + i, _mm256_permute2x128_si256(u1, u5, 0x20));
            MINIHOST_STORE_RUN(o5 + i, _mm256_permute2x128_si256(u1, u5, 0x31));
            MINIHOST_STORE_RUN(o2 + i, _mm256_permute2x128_si256(u2, u6, 0x20));
            MINIHOST_STORE_RUN(o6 + i, _mm256_permute2x128_si256(u2, u6, 0x31));
            MINIHOST_STORE_RUN(o3 + i, _mm256_permute2x128_si256(u3, u7, 0x20));
            MINIHOST_STORE_RUN(o7 + i, _mm256_permute2x128_si256(u3, u7, 0x31));
#undef MINIHOST_LOAD_ROW
#undef MINIHOST_STORE_RUN
        }
    }
    for (int64_t i = whole; i < frames; ++i) {
        for (int64_t c = 0; c < channels; ++c) {
            outs[c][i] = static_cast<double>(in[i * channels + c]) * scale;
        }
    }
}

#endif

// Raw little-endian samples of `bytes` bytes each widened to the integers
// the library's integer read gives: the sample in the top bits, zeros below.
void widen_scalar(const unsigned char* raw, int bytes, int* out, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const unsigned char* at = raw + i * bytes;
        uint32_t value = 0;
        for (int b = 0; b < bytes; ++b) {
            value |= static_cast<uint32_t>(at[b]) << (8 * (4 - bytes + b));
        }
        out[i] = static_cast<int>(value);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four 24-bit samples per shuffle; the last load may read up to four bytes
// past the samples, which the buffer leaves room for.
__attribute__((target("ssse3"))) int64_t widen_24_ssse3(const unsigned char* raw, int* out,
                                                        int64_t n) {
    const __m128i order = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(a, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_shuffle_epi8(b, order));
    }
    return i;
}

bool has_ssse3() {
    static const bool answer = __builtin_cpu_supports("ssse3") != 0;
    return answer;
}
#endif

template <typename Sample, typename Convert>
void split(const Sample* in, int64_t channels, double* const* outs, int64_t frames,
           Convert convert) {
    switch (channels) {
        case 1:
            return split_fixed<1>(in, outs, frames, convert);
        case 2:
            return split_fixed<2>(in, outs, frames, convert);
        case 4:
            return split_fixed<4>(in, outs, frames, convert);
        case 6:
            return split_fixed<6>(in, outs, frames, convert);
        case 8:
            return split_fixed<8>(in, outs, frames, convert);
        default:
            for (int64_t c = 0; c < channels; ++c) {
                for (int64_t i = 0; i < frames; ++i) {
                    outs[c][i] = convert(in[i * channels + c]);
                }
            }
    }
}

// Only some of the file's channels: one strided pass per channel taken.
template <typename Sample, typename Convert>
void split_some(const Sample* in, int64_t channels, int64_t taken, double* const* outs,
                int64_t frames, Convert convert) {
    for (int64_t c = 0; c < taken; ++c) {
        double* out = outs[c];
        for (int64_t i = 0; i < frames; ++i) {
            out[i] = convert(in[i * channels + c]);
        }
    }
}

double scaled(int value) { return static_cast<double>(value) * integer_scale; }

}  // namespace

void widen_samples(const unsigned char* raw, int bytes, int* out, int64_t n) {
    int64_t done = 0;
    if (bytes == 4) {
        std::memcpy(out, raw, static_cast<size_t>(n) * 4);
        return;
    }
#if defined(__SSE2__)
    if (bytes == 2) {
        const __m128i zero = _mm_setzero_si128();
        for (; done + 8 <= n; done += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * done));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi16(zero, x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 4),
                             _mm_unpackhi_epi16(zero, x));
        }
    }
#endif
#if defined(__x86_64__) && defined(__GNUC__)
    if (bytes == 3 && has_ssse3()) {
        done = widen_24_ssse3(raw, out, n);
    }
#endif
    widen_scalar(raw + done * bytes, bytes, out + done, n - done);
}

void split_integers(const int* in, int64_t channels, int64_t taken, double* const* outs,
                    int64_t frames) {
#if defined(MINIHOST_SPLIT_AVX2)
    if (taken == channels && channels % 8 == 0 && processor_has_avx2()) {
        split_ints_by_eight(in, channels, outs, frames, integer_scale);
        return;
    }
#endif
    split_integers_without_avx2(in, channels, taken, outs, frames);
}

void split_integers_without_avx2(const int* in, int64_t channels, int64_t taken,
                                 double* const* outs, int64_t frames) {
    if (taken < channels) {
        split_some(in, channels, taken, outs, frames, scaled);
        return;
    }
#if defined(__SSE2__)
    if (channels % 4 == 0) {
        split_ints_by_four(in, channels, outs, frames, integer_scale);
        return;
    }
#endif
    split(in, channels, outs, frames, scaled);
}

void split_doubles(const double* in, int64_t channels, int64_t taken, double* const* outs,
                   int64_t frames) {
    const auto same = [](double value) { return value; };
    if (taken < channels) {
        split_some(in, channels, taken, outs, frames, same);
        return;
    }
    split(in, channels, outs, frames, same);
}

}  // namespace minihost::cli
