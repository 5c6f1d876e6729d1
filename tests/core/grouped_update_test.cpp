// The grouped update (scan and record update of four channels at once)
// gives every record the bits of the exact scan followed by measure_vector,
// writes nothing of a record but its three measured fields, and leaves the
// channels it does not take to the caller untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/levels.h"
#include "core/peak_kernels.h"

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// A record laid out as the module's channel record: the measured levels
// first, then fields of the caller's own. The padding after the countdown is
// named here so that the test can see it untouched.
struct record {
    double amplitude;
    double peak;
    int32_t hold_samples;
    int32_t padding;
    double reported_amplitude;
    double reported_peak;
};
static_assert(offsetof(record, amplitude) == offsetof(meter_levels, amplitude));
static_assert(offsetof(record, peak) == offsetof(meter_levels, peak));
static_assert(offsetof(record, hold_samples) == offsetof(meter_levels, hold_samples));

// A wider record, so that the stride is not taken for granted.
struct wide_record {
    record inner;
    double more[3];
};

// Two fillings of the padding, whose low bits differ: the update must not
// depend on what lies there (in the module it is never written).
constexpr int32_t untouched_padding[2] = {0x5a5a5a5a, static_cast<int32_t>(0xa5a5a5a5U)};
constexpr int32_t untouched = untouched_padding[0];
constexpr double untouched_level = 12345.5;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Levels that reach every branch of the update: rises by more than the
// limit, falls, steps that are not numbers, holds that run out this vector,
// wrap around the 32-bit range or stay, new peaks, and channels cleared at
// the silence floor.
struct state {
    double amplitude;
    double peak;
    int32_t hold_samples;
};
const state states[] = {
    {0.0, 0.0, 0},
    {-0.0, -0.0, 0},
    {0.5, 0.9, 48000},
    {0.9, 0.9, 10},
    {0.2, 0.3, 64},
    {0.2, 0.3, 65},
    {0.000001, 0.000009, 5},
    {0.000001, 0.00001, 100000},
    {0.00002, 0.00001, 100000},
    {1e-300, 1e-300, 1},
    {-60.0, -70.0, -1},
    {nan, 0.5, 1000},
    {0.5, nan, 1000},
    {infinity, infinity, 1000},
    {-infinity, 0.0, 0},
    {3.0, 2.0, std::numeric_limits<int32_t>::min() + 5},
    {0.7, 0.8, std::numeric_limits<int32_t>::max()},
    // A countdown already below 0, and an amplitude given as a number far
    // below the released peak, which the rise limit brings to just above it.
    {0.2, 0.9, -3},
    {-115.0, 0.5, 3},
};

// One vector per channel, from silence, quiet and loud noise, overloads,
// infinities, not-a-number samples, denormals, and a ramp whose peak is its
// last sample, which a scan that leaves out any frame misses.
void fill(std::vector<double>& samples, int64_t channel, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const int64_t kind = channel % 8;
    double ramp = 0.0;
    for (double& sample : samples) {
        switch (kind) {
            case 0:
                sample = 0.0;
                break;
            case 1:
                sample = noise(rng) * 0.00001;
                break;
            case 2:
                sample = noise(rng) * 200.0;
                break;
            case 3:
                sample = (rng() % 3 == 0) ? nan : noise(rng);
                break;
            case 4:
                sample = nan;
                break;
            case 5:
                sample = (rng() % 17 == 0) ? -infinity : noise(rng);
                break;
            case 6:
                ramp -= 0.001;
                sample = ramp;
                break;
            default:
                sample = std::numeric_limits<double>::denorm_min() * static_cast<double>(rng() % 9);
                break;
        }
    }
}

std::string describe(const record& r) {
    return "amplitude " + std::to_string(r.amplitude) + ", peak " + std::to_string(r.peak) +
           ", hold " + std::to_string(r.hold_samples);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether this build measures `kind` in groups.
bool groups(peak_kernel kind) {
    return peak_grouped_update_built && peak_kernel_available(kind) &&
           (kind == peak_kernel::avx2 || kind == peak_kernel::avx512);
}

TEST(GroupedUpdate, EveryKernelGivesTheScanAndScalarUpdatesBits) {
    const int64_t channel_counts[] = {0, 1, 3, 4, 5, 8, 9, 13, 16, 17};
    const int64_t frame_counts[] = {0, 1, 3, 7, 8, 9, 32, 63, 64, 65, 128, 512, 513};
    const int32_t hold_lengths[] = {48000, 0, 7};
    constexpr int64_t most_channels = 17;
    std::mt19937_64 rng(11);
    for (const peak_kernel kind :
         {peak_kernel::exact, peak_kernel::sse2, peak_kernel::avx2, peak_kernel::avx512}) {
        const peak_measure_function measure = peak_measure_kernel_function(kind);
        ASSERT_NE(measure, nullptr);
        const bool grouped_kind = groups(kind);
        for (const int64_t frames : frame_counts) {
            std::vector<std::vector<double>> vectors;
            std::vector<const double*> inputs;
            for (int64_t k = 0; k < most_channels; ++k) {
                vectors.emplace_back(static_cast<size_t>(frames) + 1);
                fill(vectors.back(), k + frames, rng);
                // Off the allocation's alignment for odd channels.
                inputs.push_back(vectors.back().data() + (k % 2));
            }
            for (const int64_t channels : channel_counts) {
                for (const int32_t hold_length : hold_lengths) {
                    std::vector<record> records(static_cast<size_t>(channels));
                    std::vector<record> expected(static_cast<size_t>(channels));
                    for (int64_t k = 0; k < channels; ++k) {
                        const state& s =
                            states[static_cast<size_t>(k + frames) % std::size(states)];
                        record& r = records[static_cast<size_t>(k)];
                        r = record{s.amplitude,     s.peak,
                                   s.hold_samples,  untouched_padding[static_cast<size_t>(k) % 2],
                                   untouched_level, untouched_level};
                        const double vector_max =
                            peak_scan_exact_one(inputs[static_cast<size_t>(k)], frames);
                        const meter_levels after =
                            measure_vector(meter_levels{s.amplitude, s.peak, s.hold_samples},
                                           vector_max, frames, hold_length);
                        expected[static_cast<size_t>(k)] =
                            record{after.amplitude, after.peak,      after.hold_samples,
                                   r.padding,       untouched_level, untouched_level};
                    }
                    const std::vector<record> before = records;
                    const int64_t grouped =
                        measure(inputs.data(), channels, frames,
                                level_records{records.data(), sizeof(record)}, hold_length);
                    const std::string where = std::string(peak_kernel_name(kind)) + ", " +
                                              std::to_string(channels) + " channels of " +
                                              std::to_string(frames) + " frames, hold " +
                                              std::to_string(hold_length);
                    const bool takes = grouped_kind && frames <= peak_measure_longest;
                    EXPECT_EQ(grouped, takes ? channels - channels % 4 : 0) << where;
                    for (int64_t k = 0; k < channels; ++k) {
                        const record& got = records[static_cast<size_t>(k)];
                        const record& want = k < grouped ? expected[static_cast<size_t>(k)]
                                                         : before[static_cast<size_t>(k)];
                        EXPECT_TRUE(same_bits(got.amplitude, want.amplitude) &&
                                    same_bits(got.peak, want.peak) &&
                                    got.hold_samples == want.hold_samples)
                            << where << ", channel " << k << ": " << describe(got) << " instead of "
                            << describe(want);
                        EXPECT_EQ(got.padding, untouched_padding[static_cast<size_t>(k) % 2])
                            << where << ", channel " << k;
                        EXPECT_EQ(got.reported_amplitude, untouched_level) << where;
                        EXPECT_EQ(got.reported_peak, untouched_level) << where;
                    }
                }
            }
        }
    }
}

// Records further apart than the module's: each group finds its records by
// the stride, and the fields between records stay as they were.
TEST(GroupedUpdate, RecordsLieTheStrideApart) {
    constexpr int64_t channels = 12;
    constexpr int64_t frames = 64;
    std::vector<double> samples(static_cast<size_t>(channels * frames));
    std::vector<const double*> inputs;
    for (int64_t k = 0; k < channels; ++k) {
        for (int64_t i = 0; i < frames; ++i) {
            samples[static_cast<size_t>(k * frames + i)] =
                (i == k ? -1.0 : 0.5) * static_cast<double>(k + 1) / 16.0;
        }
        inputs.push_back(samples.data() + k * frames);
    }
    for (const peak_kernel kind : {peak_kernel::avx2, peak_kernel::avx512}) {
        std::vector<wide_record> records(static_cast<size_t>(channels));
        for (wide_record& r : records) {
            r.inner = record{0.0, 0.0, 0, untouched, untouched_level, untouched_level};
            r.more[0] = r.more[1] = r.more[2] = untouched_level;
        }
        const int64_t grouped = peak_measure_kernel_function(kind)(
            inputs.data(), channels, frames, level_records{records.data(), sizeof(wide_record)},
            48000);
        EXPECT_EQ(grouped, groups(kind) ? channels : 0) << peak_kernel_name(kind);
        for (int64_t k = 0; k < channels; ++k) {
            const wide_record& r = records[static_cast<size_t>(k)];
            const double loudest = static_cast<double>(k + 1) / 16.0;
            const std::string where =
                std::string(peak_kernel_name(kind)) + ", channel " + std::to_string(k);
            EXPECT_EQ(r.inner.amplitude, k < grouped ? loudest : 0.0) << where;
            EXPECT_EQ(r.inner.peak, k < grouped ? loudest : 0.0) << where;
            EXPECT_EQ(r.inner.hold_samples, k < grouped ? 48000 : 0) << where;
            EXPECT_EQ(r.inner.padding, untouched) << where;
            EXPECT_EQ(r.more[2], untouched_level) << where;
        }
    }
}

#if defined(__unix__)
// A record of the measured fields alone, as a caller may lay them out: the
// update reads and writes nothing past a countdown, so records that end
// where the caller's memory ends are measured without a fault. The last
// record's countdown ends where a page that may not be touched begins.
TEST(GroupedUpdate, ReadsNothingPastTheMeasuredFields) {
    struct __attribute__((packed)) tight_record {
        double amplitude;
        double peak;
        int32_t hold_samples;
    };
    static_assert(sizeof(tight_record) == offsetof(meter_levels, hold_samples) + 4);
    constexpr int64_t channels = 8;
    constexpr int64_t frames = 64;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* const pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    auto* const records = reinterpret_cast<tight_record*>(static_cast<char*>(pages) + page -
                                                          channels * sizeof(tight_record));
    std::vector<double> samples(static_cast<size_t>(channels * frames), 0.25);
    std::vector<const double*> inputs;
    for (int64_t k = 0; k < channels; ++k) {
        inputs.push_back(samples.data() + k * frames);
    }
    for (const peak_kernel kind : {peak_kernel::avx2, peak_kernel::avx512}) {
        for (int64_t k = 0; k < channels; ++k) {
            records[k] = tight_record{0.0, 0.0, 0};
        }
        const int64_t grouped = peak_measure_kernel_function(kind)(
            inputs.data(), channels, frames, level_records{records, sizeof(tight_record)}, 48000);
        EXPECT_EQ(grouped, groups(kind) ? channels : 0) << peak_kernel_name(kind);
        for (int64_t k = 0; k < grouped; ++k) {
            EXPECT_EQ(records[k].amplitude, 0.25) << peak_kernel_name(kind) << ", channel " << k;
            EXPECT_EQ(records[k].hold_samples, 48000)
                << peak_kernel_name(kind) << ", channel " << k;
        }
    }
    munmap(pages, 2 * page);
}
#endif

}  // namespace
