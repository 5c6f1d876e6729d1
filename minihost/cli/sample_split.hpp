// A file's interleaved samples made into one array per channel: raw
// little-endian PCM widened to the integers the sound-file library's own
// integer read gives, and those integers (or doubles) split into channels.
#pragma once

#include <cstdint>

namespace minihost::cli {

// `n` raw little-endian samples of `bytes` bytes each (2, 3 or 4) widened to
// left-justified integers: the sample in the top bits, zeros below. May read
// up to four bytes past the last sample.
void widen_samples(const unsigned char* raw, int bytes, int* out, int64_t n);

// Channels 0 to `taken` - 1 of `frames` interleaved frames of `channels`
// channels into outs[0..taken), scaled by 2^-31: exactly the doubles the
// library's normalised read gives for the same integers.
void split_integers(const int* in, int64_t channels, int64_t taken, double* const* outs,
                    int64_t frames);

// split_integers without the AVX2 path, for processors that lack it.
void split_integers_without_avx2(const int* in, int64_t channels, int64_t taken,
                                 double* const* outs, int64_t frames);

// Channels 0 to `taken` - 1 of interleaved doubles into outs[0..taken).
void split_doubles(const double* in, int64_t channels, int64_t taken, double* const* outs,
                   int64_t frames);

}  // namespace minihost::cli
