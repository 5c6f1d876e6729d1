// The summary's vector maximum against the plain loop it stands for, on
// vectors built to trip a wide kernel: NaNs that must never count, signed
// zeros, infinities, denormals, the maximum in every lane and in the
// leftover tail, and starts off any alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "run_summary.hpp"

namespace zell::test {
namespace {

double plain_maximum(const double* x, int64_t n) {
    double m = -1.0;
    for (int64_t i = 0; i < n; ++i) {
        const double value = std::fabs(x[i]);
        if (value > m) {
            m = value;
        }
    }
    return m;
}

uint64_t bits(double value) {
    uint64_t out = 0;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// The maximum the processor picks, and the one a processor without AVX2
// runs, which a machine with AVX2 would otherwise never try.
struct Path {
    const char* name;
    double (*maximum)(const double*, int64_t);
};
const Path paths[] = {{"as picked", minihost::cli::vector_maximum},
                      {"without AVX2", minihost::cli::vector_maximum_without_avx2}};

TEST(VectorMaximum, MatchesThePlainLoopBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    double payload_nan = 0;
    const uint64_t payload = 0xfff8000000000123ULL;  // a negative NaN with a payload
    std::memcpy(&payload_nan, &payload, sizeof payload_nan);

    struct Fill {
        const char* what;
        double background;
        double special;  // put at one position in turn
    };
    const Fill fills[] = {
        {"a peak among small values", 0.25, -0.75},
        {"a NaN among small values", 0.25, nan},
        {"a payload NaN among zeros", 0.0, payload_nan},
        {"one value among NaNs", nan, -0.5},
        {"minus infinity among values", 0.5, -inf},
        {"negative zero among negative zeros", -0.0, -0.0},
        {"a denormal among zeros", 0.0, -tiny},
        {"full scale among quiet values", 1e-9, -1.0},
    };
    std::vector<double> storage(80 + 4);
    for (const Path& path : paths) {
        for (const Fill& fill : fills) {
            SCOPED_TRACE(std::string(path.name) + ": " + fill.what);
            for (int64_t start = 0; start < 4; ++start) {
                for (int64_t n = 0; n <= 70; ++n) {
                    for (int64_t at = 0; at < std::max<int64_t>(n, 1); ++at) {
                        double* x = storage.data() + start;
                        for (int64_t i = 0; i < n; ++i) {
                            x[i] = fill.background;
                        }
                        if (at < n) {
                            x[at] = fill.special;
                        }
                        const double want = plain_maximum(x, n);
                        const double got = path.maximum(x, n);
                        ASSERT_EQ(bits(got), bits(want))
                            << "start " << start << " length " << n << " special at " << at;
                    }
                }
            }
        }
    }
}

TEST(VectorMaximum, AllNaNOrEmptyCountsNothing) {
    const std::vector<double> nans(37, std::numeric_limits<double>::quiet_NaN());
    for (const Path& path : paths) {
        EXPECT_EQ(path.maximum(nans.data(), 37), -1.0) << path.name;
        EXPECT_EQ(path.maximum(nans.data(), 0), -1.0) << path.name;
    }
}

}  // namespace
}  // namespace zell::test
