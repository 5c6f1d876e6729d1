// Every peak scan kernel gives the exact loop's bits, on vectors chosen to
// break wide kernels: not-a-number payloads of both signs (quiet and
// signalling), infinities, -0.0, denormals, all-NaN vectors, lengths around
// every register and unroll width, and starts off the buffer's alignment.
#include "core/peak_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Copying the bytes keeps the exact pattern, so sign, quiet bit and payload are set by the
// literal. A numeric conversion of the integer would give its value instead: 1 would become 1.0,
// not the smallest denormal.
double from_bits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of from_bits. Comparing the integers tells -0.0 from 0.0, which == holds equal, and
// lets a NaN equal itself.
uint64_t bits_of(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const double quiet_nan = from_bits(0x7ff8000000000000ULL);
const double negative_nan = from_bits(0xfff8000000000000ULL);
// A quiet NaN with further fraction bits set, so that a kernel keying on one particular NaN
// pattern is caught.
const double payload_nan = from_bits(0x7ffc0000deadbeefULL);
// Exponent all ones with the top fraction bit clear makes a NaN signalling. The fraction must stay
// nonzero: with its last bit cleared too, this would be infinity.
const double signalling_nan = from_bits(0x7ff0000000000001ULL);
const double negative_signalling_nan = from_bits(0xfff4000000000000ULL);
const double infinity = std::numeric_limits<double>::infinity();
const double smallest_denormal = std::numeric_limits<double>::denorm_min();
// Exponent zero and all 52 fraction bits set: one step below the smallest normal double.
const double largest_denormal = from_bits(0x000fffffffffffffULL);

// Built at start-up from the constants above, so it must stay below them: within one source file
// such objects are initialised in the order they are defined.
const std::vector<double> nans = {quiet_nan, negative_nan, payload_nan, signalling_nan,
                                  negative_signalling_nan};

const std::vector<peak_kernel> all_kinds = {peak_kernel::exact, peak_kernel::sse2,
                                            peak_kernel::avx2, peak_kernel::avx512};

// The kernels that may be called here. The tests call through the pointer peak_kernel_function
// returns, which is null for a kernel that is not available, so unavailable ones must be dropped
// first.
std::vector<peak_kernel> available_kinds() {
    std::vector<peak_kernel> kinds;
    for (const peak_kernel kind : all_kinds) {
        if (peak_kernel_available(kind)) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// A buffer of doubles starting on a 64-byte line, so that an offset of one
// double is a start off every register's alignment.
class LineBuffer {
public:
    // The 16 spare doubles pay for the skip, at most 7, and leave at least 9 past `count` for the
    // offsets given to at().
    explicit LineBuffer(size_t count) : storage_(count + 16) {
        auto address = reinterpret_cast<uintptr_t>(storage_.data());
        // Doubles to the next 64-byte line. An address 16 past a line gives (64 - 16) / 8 = 6; one
        // already on a line gives 64 % 64 = 0, which is why the remainder is taken twice.
        const size_t skip = ((64 - address % 64) % 64) / sizeof(double);
        start_ = storage_.data() + skip;
    }
    // Not checked: offset plus the samples written must stay within the count given at
    // construction, plus the spare doubles.
    double* at(size_t offset) { return start_ + offset; }

private:
    std::vector<double> storage_;
    // Points into storage_'s heap block. Moving a LineBuffer, as a growing vector does, hands that
    // block over and keeps the pointer good; a copy would still point into the buffer it was
    // copied from.
    double* start_;
};

// Named sample patterns of any length; `rng` varies them per length.
struct Pattern {
    const char* name;
    // A plain function pointer, so the patterns are lambdas without captures; all that varies
    // comes in through the arguments.
    double (*sample)(size_t index, size_t length, std::mt19937_64& rng);
};

double uniform(std::mt19937_64& rng) { return std::uniform_real_distribution<>(-1.0, 1.0)(rng); }

const Pattern patterns[] = {
    {"random", [](size_t, size_t, std::mt19937_64& rng) { return uniform(rng); }},
    {"random with NaNs",
     [](size_t, size_t, std::mt19937_64& rng) {
         // About one sample in three is a NaN, drawn from all five kinds, so NaNs fall in any lane
         // of a register.
         return rng() % 3 == 0 ? nans[rng() % nans.size()] : uniform(rng);
     }},
    {"NaN at every even index, loud odd ones",
     [](size_t i, size_t, std::mt19937_64& rng) {
         // Even indices 0, 2, 4, 6, 8 modulo five give 0, 2, 4, 1, 3, so every kind of NaN appears
         // from length 9 on.
         return i % 2 == 0 ? nans[i % nans.size()] : 1e300 * uniform(rng);
     }},
    {"all NaN", [](size_t i, size_t, std::mt19937_64&) { return nans[i % nans.size()]; }},
    {"NaN then -0.0",
     [](size_t i, size_t, std::mt19937_64&) { return i == 0 ? negative_nan : -0.0; }},
    {"all -0.0", [](size_t, size_t, std::mt19937_64&) { return -0.0; }},
    {"-0.0 and +0.0", [](size_t i, size_t, std::mt19937_64&) { return i % 3 == 0 ? 0.0 : -0.0; }},
    {"denormals",
     [](size_t i, size_t, std::mt19937_64& rng) {
         // Half the smallest denormal rounds to 0.0 and half the largest is still denormal. A
         // kernel that flushes denormals to zero gives a peak of 0.0 and fails.
         const double d = (rng() % 2 == 0) ? smallest_denormal : largest_denormal;
         return i % 2 == 0 ? -d : d * 0.5;
     }},
    {"denormals and NaNs",
     [](size_t i, size_t, std::mt19937_64&) {
         // Index 0 gives -0.0, since the factor is 0, and later ones up to six times the smallest
         // denormal, so peaks differ by single units in the last place.
         return i % 4 == 1 ? signalling_nan : -smallest_denormal * static_cast<double>(i % 7);
     }},
    {"+infinity among NaNs",
     [](size_t i, size_t n, std::mt19937_64&) { return i == n / 2 ? infinity : negative_nan; }},
    {"-infinity last", [](size_t i, size_t n,
                          std::mt19937_64& rng) { return i + 1 == n ? -infinity : uniform(rng); }},
    {"largest first",
     [](size_t i, size_t, std::mt19937_64& rng) { return i == 0 ? -1e308 : uniform(rng); }},
    {"largest last",
     [](size_t i, size_t n, std::mt19937_64& rng) {
         // The peak is the last sample and negative: a kernel that drops its tail, or forgets the
         // absolute value, misses it.
         return i + 1 == n ? -std::numeric_limits<double>::max() : uniform(rng);
     }},
    {"rising ramp", [](size_t i, size_t, std::mt19937_64&) { return -static_cast<double>(i); }},
    {"below -1 only",
     [](size_t i, size_t, std::mt19937_64&) { return -0.25 * static_cast<double>(i % 3); }},
};

// The longest length here must not exceed max_length in the one-vector test, which sizes its
// buffer by that.
const size_t lengths[] = {0,  1,  2,  3,   4,   5,   6,   7,   8,   9,    10,   11,   12,  13, 14,
                          15, 16, 17, 23,  24,  25,  31,  32,  33,  47,   48,   49,   63,  64, 65,
                          71, 72, 79, 127, 128, 129, 511, 512, 513, 1000, 2047, 2048, 2049};

// The generator starts afresh from the seed and is drawn in index order, so the same pattern,
// length and seed give the same samples for every kernel and on every run.
void fill(double* out, const Pattern& pattern, size_t length, uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (size_t i = 0; i < length; ++i) {
        out[i] = pattern.sample(i, length, rng);
    }
}

// Seventeen significant digits tell any two finite doubles apart; the hex adds what they hide,
// such as NaN payloads. The longest text takes about 45 characters, within the 64.
std::string describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", value,
                  static_cast<unsigned long long>(bits_of(value)));
    return text;
}

// The reference rule written out once more, on known values, so that the
// comparisons below do not rest on a loop that is wrong itself.
TEST(ExactPeakScan, FollowsTheRuleOnKnownVectors) {
    struct Case {
        const char* name;
        std::vector<double> samples;
        double peak;
    };
    // A peak of -1.0 means that no sample counted: the scan starts below every absolute value, so
    // a silent vector (0.0) differs from an empty or all-NaN one.
    const Case cases[] = {
        {"empty keeps the start", {}, -1.0},
        {"-0.0 gives +0.0", {-0.0}, 0.0},
        {"-0.0 after +0.0 stays +0.0", {0.0, -0.0, -0.0}, 0.0},
        {"NaN never counts", {quiet_nan, negative_nan, signalling_nan}, -1.0},
        {"NaN after a value", {0.25, negative_nan}, 0.25},
        {"infinity counts", {payload_nan, -infinity, 3.0}, infinity},
        {"denormal", {-smallest_denormal}, smallest_denormal},
        {"absolute values", {-3.0, 2.0, 2.5}, 3.0},
    };
    for (const Case& c : cases) {
        // An empty vector may give a null pointer here, passed with a count of 0.
        const double peak = peak_scan_exact_one(c.samples.data(), std::ssize(c.samples));
        // Compared as bits, because -0.0 in place of 0.0 would pass a comparison of doubles.
        EXPECT_EQ(bits_of(peak), bits_of(c.peak)) << c.name << ": " << describe(peak);
    }
}

TEST(PeakKernels, EveryKernelGivesTheExactBitsOnOneVector) {
    constexpr size_t max_length = 2049;
    constexpr size_t offsets[] = {0, 1, 2, 3};
    // Four more than the longest vector, since the largest offset, 3, shifts its end by three
    // doubles.
    LineBuffer buffer(max_length + 4);
    int compared = 0;
    for (const peak_kernel kind : available_kinds()) {
        const peak_scan_function scan = peak_kernel_function(kind);
        ASSERT_NE(scan, nullptr) << peak_kernel_name(kind);
        for (const Pattern& pattern : patterns) {
            for (const size_t length : lengths) {
                for (const size_t offset : offsets) {
                    double* samples = buffer.at(offset);
                    // The seed leaves out the kernel, so all kernels see the same samples. Offsets
                    // stay below 31, so no two pairs of length and offset share a seed: length 5
                    // at offset 2 gives 157.
                    fill(samples, pattern, length, length * 31 + offset);
                    const double expected =
                        peak_scan_exact_one(samples, static_cast<int64_t>(length));
                    // Not the start value, so a kernel that returns without writing is caught,
                    // also at length 0, where -1.0 is expected.
                    double peak = 12345.0;
                    // A scan takes a list of channel pointers; the address of this one pointer is
                    // a list of one channel.
                    const double* input = samples;
                    scan(&input, 1, static_cast<int64_t>(length), &peak);
                    ++compared;
                    EXPECT_EQ(std::memcmp(&peak, &expected, sizeof peak), 0)
                        << peak_kernel_name(kind) << ", " << pattern.name << ", length " << length
                        << ", offset " << offset << ": " << describe(peak) << " instead of "
                        << describe(expected);
                }
            }
        }
    }
    // Without this the test would pass having compared nothing if no kernel were reported
    // available.
    EXPECT_GT(compared, 0);
}

// Several channels per call: the four-channel passes, the channels left
// after them and the tails of each must each give that channel's own peak.
TEST(PeakKernels, EveryKernelGivesEachChannelItsExactPeak) {
    // 0, 4 and 8 leave no channel after the groups of four, 1 and 3 make no group at all, and 13
    // makes three groups with one left over.
    const int64_t channel_counts[] = {0, 1, 3, 4, 5, 8, 9, 13};
    const size_t frame_counts[] = {0,  1,  3,   4,   5,   7,   8,   9,   10,  12,
                                   15, 16, 17,  23,  24,  31,  32,  33,  63,  64,
                                   65, 71, 127, 128, 129, 511, 512, 513, 2049};
    constexpr int64_t most_channels = 13;
    for (const peak_kernel kind : available_kinds()) {
        const peak_scan_function scan = peak_kernel_function(kind);
        for (const size_t frames : frame_counts) {
            // Each channel its own pattern and buffer, off the line by
            // a channel-dependent offset.
            std::vector<LineBuffer> buffers;
            std::vector<const double*> inputs;
            std::vector<double> expected;
            for (int64_t k = 0; k < most_channels; ++k) {
                // Room for the largest offset below, k % 4 = 3.
                buffers.emplace_back(frames + 4);
            }
            for (int64_t k = 0; k < most_channels; ++k) {
                double* samples = buffers[static_cast<size_t>(k)].at(static_cast<size_t>(k % 4));
                const Pattern& pattern = patterns[static_cast<size_t>(k) * 5 % std::size(patterns)];
                fill(samples, pattern, frames, frames * 7 + static_cast<uint64_t>(k));
                inputs.push_back(samples);
                // Worked out once per frame count and reused for every channel count: a channel's
                // peak must not depend on how many others are scanned with it.
                expected.push_back(peak_scan_exact_one(samples, static_cast<int64_t>(frames)));
            }
            for (const int64_t channels : channel_counts) {
                // One slot past the channels, which no kernel may write.
                std::vector<double> peaks(static_cast<size_t>(channels) + 1, 777.0);
                scan(inputs.data(), channels, static_cast<int64_t>(frames), peaks.data());
                for (int64_t k = 0; k < channels; ++k) {
                    const double got = peaks[static_cast<size_t>(k)];
                    const double want = expected[static_cast<size_t>(k)];
                    // Each peak is checked in its own slot, so results written in the wrong lane
                    // order fail where the channels' peaks differ.
                    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                        << peak_kernel_name(kind) << ", " << channels << " channels of " << frames
                        << " frames, channel " << k << ": " << describe(got) << " instead of "
                        << describe(want);
                }
                // With 0 channels this is the only slot, so the call must then write nothing.
                EXPECT_EQ(peaks.back(), 777.0)
                    << peak_kernel_name(kind) << " wrote past " << channels << " channels";
            }
        }
    }
}

TEST(PeakKernelChoice, NamedKernelWhenAvailableOtherwiseTheBest) {
    // Widest first; the exact loop is the last resort and is not asked for its availability.
    const peak_kernel best = peak_kernel_available(peak_kernel::avx512) ? peak_kernel::avx512
                             : peak_kernel_available(peak_kernel::avx2) ? peak_kernel::avx2
                             : peak_kernel_available(peak_kernel::sse2) ? peak_kernel::sse2
                                                                        : peak_kernel::exact;
    EXPECT_EQ(peak_kernel_choice(nullptr), best);
    EXPECT_EQ(peak_kernel_choice(""), best);
    EXPECT_EQ(peak_kernel_choice("fastest"), best);
    // Case and the trailing space count. Were this taken for the AVX2 kernel, the check would fail
    // on a machine whose best is AVX-512.
    EXPECT_EQ(peak_kernel_choice("AVX2 "), best);
    EXPECT_EQ(peak_kernel_choice("exact"), peak_kernel::exact);
    for (const peak_kernel kind : all_kinds) {
        const char* name = peak_kernel_name(kind);
        // A known name whose kernel cannot run here gives the best one, just as an unknown name
        // does.
        EXPECT_EQ(peak_kernel_choice(name), peak_kernel_available(kind) ? kind : best) << name;
        EXPECT_EQ(peak_kernel_function(kind) != nullptr, peak_kernel_available(kind)) << name;
    }
#if defined(__x86_64__) || defined(_M_X64)
    // SSE2 is part of every x86-64 processor.
    EXPECT_TRUE(peak_kernel_available(peak_kernel::sse2));
#endif
}

// The choice made at load follows the variable as the process had it; the
// suite is also run with the variable set to each kernel name.
TEST(PeakKernelChoice, LoadTimeChoiceFollowsTheEnvironment) {
    const peak_kernel selected = peak_kernel_selected();
    // getenv gives null for an unset variable, the case checked above with nullptr. The variable
    // must not change between load and this line.
    EXPECT_EQ(selected, peak_kernel_choice(std::getenv(peak_kernel_variable)));
    // Checked again without peak_kernel_choice, so that an error there cannot hide. A forced name
    // that is unknown or unavailable asserts nothing more here.
    if (const char* forced = std::getenv(peak_kernel_variable)) {
        for (const peak_kernel kind : all_kinds) {
            if (peak_kernel_available(kind) && std::strcmp(forced, peak_kernel_name(kind)) == 0) {
                EXPECT_EQ(selected, kind);
            }
        }
    }
    // The selected kernel is the one scans go through.
    const double samples[] = {negative_nan, -0.5, 0.25, -0.0, 0.125};
    const double* input = samples;
    double peak = 0.0;
    peak_scan(&input, 1, 5, &peak);
    EXPECT_EQ(peak, 0.5);
}

}  // namespace
