// The file reader's sample conversions against the plain arithmetic they
// stand for: every channel count that picks its own path (fixed counts,
// groups of four and of eight, any other), frames that leave tails, only
// some channels taken, and the extremes of the integers.
#include "sample_split.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zell::test {
namespace {

using minihost::cli::split_doubles;
using minihost::cli::split_integers;
using minihost::cli::split_integers_without_avx2;
using minihost::cli::widen_samples;

constexpr double untouched = -12345.0;

uint64_t bits(double value) {
    uint64_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

struct Outputs {
    std::vector<std::vector<double>> planes;
    std::vector<double*> pointers;

    // One plane per channel and one past them, each a sample longer than
    // the frames, all holding `untouched`.
    Outputs(int64_t channels, int64_t frames)
        : planes(static_cast<size_t>(channels + 1),
                 std::vector<double>(static_cast<size_t>(frames + 1), untouched)) {
        for (auto& plane : planes) {
            pointers.push_back(plane.data());
        }
    }
};

// Channels c < taken hold the converted samples, everything else is as it was.
template <typename Sample, typename Convert>
void expect_split(const Outputs& out, const std::vector<Sample>& in, int64_t channels,
                  int64_t taken, int64_t frames, Convert convert) {
    for (int64_t c = 0; c <= channels; ++c) {
        for (int64_t i = 0; i <= frames; ++i) {
            const double got = out.planes[static_cast<size_t>(c)][static_cast<size_t>(i)];
            const double want = c < taken && i < frames
                                    ? convert(in[static_cast<size_t>(i * channels + c)])
                                    : untouched;
            ASSERT_EQ(bits(got), bits(want)) << "channel " << c << ", frame " << i;
        }
    }
}

struct Split {
    const char* name;
    void (*split)(const int*, int64_t, int64_t, double* const*, int64_t);
};

TEST(SampleSplit, IntegersGiveTheScaledSampleOnEveryPath) {
    const Split paths[] = {{"best", split_integers}, {"without AVX2", split_integers_without_avx2}};
    std::mt19937 random(7);
    for (const Split& path : paths) {
        for (const int64_t channels : {1, 2, 3, 4, 5, 6, 8, 12, 16, 24}) {
            for (const int64_t frames : {0, 1, 7, 8, 9, 17, 1024}) {
                for (const int64_t taken : {channels, channels - 1}) {
                    SCOPED_TRACE(std::string(path.name) + ", " + std::to_string(channels) +
                                 " channels, " + std::to_string(frames) + " frames, " +
                                 std::to_string(taken) + " taken");
                    std::vector<int> in(static_cast<size_t>(channels * frames));
                    for (size_t k = 0; k < in.size(); ++k) {
                        in[k] = static_cast<int>(random());
                    }
                    if (!in.empty()) {
                        in.front() = std::numeric_limits<int>::min();
                        in.back() = std::numeric_limits<int>::max();
                    }
                    Outputs out(channels, frames);
                    path.split(in.data(), channels, taken, out.pointers.data(), frames);
                    expect_split(out, in, channels, taken, frames,
                                 [](int value) { return static_cast<double>(value) * 0x1p-31; });
                }
            }
        }
    }
}

TEST(SampleSplit, DoublesKeepTheirBits) {
    std::mt19937_64 random(11);
    for (const int64_t channels : {1, 2, 3, 8}) {
        for (const int64_t taken : {channels, channels - 1}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(taken) +
                         " taken");
            const int64_t frames = 37;
            std::vector<double> in(static_cast<size_t>(channels * frames));
            for (double& value : in) {
                const uint64_t b = random();
                std::memcpy(&value, &b, sizeof value);  // NaN payloads and all
            }
            Outputs out(channels, frames);
            split_doubles(in.data(), channels, taken, out.pointers.data(), frames);
            expect_split(out, in, channels, taken, frames, [](double value) { return value; });
        }
    }
}

// The library's integer read: the sample's bytes in the top bits of 32,
// the lowest byte first in the file.
int left_justified(const unsigned char* at, int bytes) {
    uint32_t value = 0;
    for (int b = 0; b < bytes; ++b) {
        value |= static_cast<uint32_t>(at[b]) << (8 * (4 - bytes + b));
    }
    return static_cast<int>(value);
}

TEST(SampleSplit, RawSamplesWidenToTheLibrarysIntegers) {
    std::mt19937 random(3);
    for (const int bytes : {2, 3, 4}) {
        for (const int64_t n : {0, 1, 7, 8, 9, 16, 33, 1000}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(n) + " samples");
            // The room past the samples that the reader's buffer leaves.
            std::vector<unsigned char> raw(static_cast<size_t>(n * bytes + 16));
            for (unsigned char& byte : raw) {
                byte = static_cast<unsigned char>(random());
            }
            if (n > 0) {
                std::memset(raw.data(), 0x80, static_cast<size_t>(bytes));  // the most negative
                std::memset(raw.data() + (n - 1) * bytes, 0xff, static_cast<size_t>(bytes));
            }
            std::vector<int> out(static_cast<size_t>(n + 1), 12345);
            widen_samples(raw.data(), bytes, out.data(), n);
            for (int64_t i = 0; i < n; ++i) {
                ASSERT_EQ(out[static_cast<size_t>(i)],
                          left_justified(raw.data() + i * bytes, bytes))
                    << "sample " << i;
            }
            EXPECT_EQ(out.back(), 12345) << "written past the samples";
        }
    }
}

}  // namespace
}  // namespace zell::test
