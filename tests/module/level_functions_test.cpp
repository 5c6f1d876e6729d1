// The plain functions under the handlers, each with a table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/levels.h"
#include "meter.h"

namespace {

// A NaN equals nothing, not even itself, so the tables below use it only as an input and never as
// an expected result.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The floor includes its limit: 0.00001 already gives -999, while 0.0000100001 still gives about
// -100. The result therefore jumps by some 899 dB there instead of sliding down. Negative and NaN
// amplitudes count as silence too.
TEST(LevelConversion, AmplitudeToDbHasAFloorAtSilence) {
    struct Case {
        double amplitude;
        double db;
    };
    const Case cases[] = {
        {1.0, 0.0},
        {0.1, -20.0},
        {10.0, 20.0},
        {0.00001, -999.0},
        {0.0000100001, -99.99991314},
        {0.0, -999.0},
        {-0.5, -999.0},
        {nan, -999.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(amplitude_to_db(c.amplitude), c.db, 1e-6) << c.amplitude;
    }
    // Checked for equality and outside the table, as infinity minus infinity is not a number and a
    // tolerance means nothing there.
    EXPECT_EQ(amplitude_to_db(inf), inf);
}

// The two conversions have different floors, so they are not inverses near silence: an amplitude
// of 0.0001 is -80 dB, and -80 dB converts back to 0. At -70 the result is exactly 0, although
// -69.9 still gives about 0.00032.
TEST(LevelConversion, DbToAmplitudeHasAFloorAtMinus70) {
    struct Case {
        double db;
        double amplitude;
    };
    const Case cases[] = {
        {0.0, 1.0},   {6.0, 1.9952623149688795},
        {-20.0, 0.1}, {-69.9, 0.00031988951},
        {-70.0, 0.0}, {-100.0, 0.0},
        {nan, 0.0},   {-inf, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(db_to_amplitude(c.db), c.amplitude, 1e-10) << c.db;
    }
}

// A vector without a usable sample answers -1, which sets it apart from a silent one at 0. An
// empty vector and one holding only NaN look the same to the caller.
TEST(VectorMeasure, VectorPeakIsTheLargestMagnitudeAndIgnoresNaN) {
    struct Case {
        std::vector<double> samples;
        double peak;
    };
    const Case cases[] = {
        {{}, -1.0},    {{0.0, 0.0}, 0.0},  {{0.5, -0.7, 0.2}, 0.7}, {{nan, 0.3, nan}, 0.3},
        {{nan}, -1.0}, {{0.1, -inf}, inf},
    };
    for (const Case& c : cases) {
        // For the empty row data() may be null, so the function must not read a sample when the
        // count is 0.
        EXPECT_EQ(vector_peak(c.samples.data(), static_cast<int64_t>(c.samples.size())), c.peak);
    }
}

// A fall adds 5 % of the gap: from 0.5 toward 0 that is 0.5 - 0.025 = 0.475, and from 1.0 toward
// -1 it is 1.0 - 0.1 = 0.9. A rise is taken whole but capped at 50 per step, so an infinite sample
// moves 0.2 to 50.2 and the level stays finite.
TEST(VectorMeasure, BallisticsRiseAtOnceUpTo50AndFallByFivePercent) {
    struct Case {
        double amplitude;
        double vector_max;
        double result;
    };
    const Case cases[] = {
        {0.0, 0.5, 0.5},     // rise
        {0.5, 0.0, 0.475},   // fall closes 5 % of the gap
        {0.5, 0.5, 0.5},     // no step
        {0.0, 100.0, 50.0},  // rise limit
        {0.2, inf, 50.2},    // infinite sample
        {0.2, nan, 50.2},    // a step that is not a number counts as the limit
        {1.0, -1.0, 0.9},    // empty vector: falls toward -1
    };
    for (const Case& c : cases) {
        // A product with 0.05 is not exact in binary, so the comparison allows a few units in the
        // last place.
        EXPECT_DOUBLE_EQ(ballistics_step(c.amplitude, c.vector_max), c.result)
            << c.amplitude << " toward " << c.vector_max;
    }
}

// The hold shrinks by the frames of the vector and expires only below 0: 64 - 64 = 0 still holds
// the peak, while 10 - 64 = -54 drops it to the new amplitude and refills the hold. On a silent
// channel the rows lead into each other: a full hold is cleared to 0, and a hold of 0 is refilled,
// so the count alternates between 0 and 44100 from one vector to the next.
TEST(VectorMeasure, HoldCountsDownExpiresAndClearsSilence) {
    struct Case {
        const char* what;
        meter_levels before;
        double vector_max;
        int64_t frames;
        meter_levels after;
    };
    // Serves both as the refill value handed to measure_vector and as the expected count after a
    // new or expired peak. The row that starts from the smallest 32-bit value must end at the
    // largest; a plain signed subtraction would be undefined there, so the countdown has to wrap
    // by other means.
    const int32_t hold = 44100;
    const Case cases[] = {
        {"new peak on a cleared channel", {0, 0, 0}, 0.5, 64, {0.5, 0.5, hold}},
        {"falling within the hold", {0.5, 0.5, hold}, 0.0, 64, {0.475, 0.5, hold - 64}},
        {"hold reaches exactly 0: still held", {0.5, 0.5, 64}, 0.0, 64, {0.475, 0.5, 0}},
        {"hold expired: peak steps down", {0.5, 0.5, 10}, 0.0, 64, {0.475, 0.475, hold}},
        {"silence from a fresh hold clears", {0, 0, hold}, 0.0, 64, {0, 0, 0}},
        {"silence with an expired hold re-arms", {0, 0, 0}, 0.0, 64, {0, 0, hold}},
        {"peak at the floor clears", {0.00001, 0.00001, 100}, 0.0, 1, {0, 0, 0}},
        {"zero-length vector", {0.5, 0.6, 5}, -1.0, 0, {0.425, 0.6, 5}},
        {"countdown wraps as 32-bit arithmetic",
         {0.1, 0.2, std::numeric_limits<int32_t>::min()},
         0.1,
         1,
         {0.1, 0.2, std::numeric_limits<int32_t>::max()}},
    };
    for (const Case& c : cases) {
        // The row with no frames passes -1, the answer of vector_peak for an empty vector: the
        // amplitude falls by 5 % of 1.5 to 0.425, and the hold stays at 5 because nothing was
        // played.
        const meter_levels after = measure_vector(c.before, c.vector_max, c.frames, hold);
        EXPECT_DOUBLE_EQ(after.amplitude, c.after.amplitude) << c.what;
        EXPECT_DOUBLE_EQ(after.peak, c.after.peak) << c.what;
        EXPECT_EQ(after.hold_samples, c.after.hold_samples) << c.what;
    }
}

// A plain cast of NaN or of a value outside the 32-bit range is undefined in C++, so these inputs
// need fixed answers: 0 for NaN and the nearest limit for the others.
TEST(HoldTime, TruncationTowardZeroSaturates) {
    struct Case {
        double value;
        int32_t result;
    };
    const Case cases[] = {
        {44100.0, 44100},
        {44100.9, 44100},
        {-3.7, -3},
        {0.0, 0},
        {nan, 0},
        {1e12, std::numeric_limits<int32_t>::max()},
        {-1e12, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncate_to_int32(c.value), c.result) << c.value;
    }
}

// The tenth is subtracted before truncation: 7 at a rate of 25 gives 7 - 2.5 = 4.5 and so 4, where
// a step cut to 2 first would give 5. The count may go below 0, and a rate of 0 leaves it
// unchanged.
TEST(HoldRelease, CountdownRemovesATenthOfTheRatePerTick) {
    struct Case {
        int32_t hold;
        double samplerate;
        int32_t result;
    };
    const Case cases[] = {
        {44100, 44100.0, 39690}, {4410, 44100.0, 0}, {0, 44100.0, -4410},
        {48000, 48000.0, 43200}, {100, 0.0, 100},    {7, 25.0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hold_countdown(c.hold, c.samplerate), c.result)
            << c.hold << " at " << c.samplerate;
    }
    // Ten ticks release a hold of one second.
    int32_t hold = 48000;
    for (int tick = 0; tick < 10; ++tick) {
        // Checked before each tick, so the hold must not run out early: ahead of the tenth tick
        // 4800 samples are left, and that tick brings it to exactly 0.
        EXPECT_GT(hold, 0) << tick;
        hold = hold_countdown(hold, 48000.0);
    }
    EXPECT_EQ(hold, 0);
}

// An equal value is not above the peak, so it starts no new one while the hold lasts. A NaN fails
// every comparison and gets through only by way of an expired hold, at 0 or below.
TEST(NumberInput, NewPeakWhenAboveTheHeldPeakOrTheHoldRanOut) {
    struct Case {
        double value;
        double peak;
        int32_t hold;
        bool new_peak;
    };
    const Case cases[] = {
        {0.6, 0.5, 100, true}, {0.5, 0.5, 100, false}, {0.3, 0.5, 100, false}, {0.3, 0.5, 0, true},
        {0.3, 0.5, -5, true},  {nan, 0.5, 100, false}, {nan, 0.5, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_new_peak(c.value, c.peak, c.hold), c.new_peak)
            << c.value << " over " << c.peak << " hold " << c.hold;
    }
}

// Takes each level next to its reported value, whereas the struct lists both levels first and both
// reported values after them. All four are doubles, so the compiler would not notice a swapped
// pair.
meter_report_levels channel(double amplitude, double reported_amplitude, double peak,
                            double reported_peak) {
    return meter_report_levels{amplitude, peak, reported_amplitude, reported_peak};
}

// A channel's levels against its last report, and whether that is a change.
struct ThresholdCase {
    const char* what;
    meter_report_levels c;
    double threshold;
    bool changed;
};

// Differences are taken after conversion, so amplitudes of 0 and 0.000001 are both -999 dB and do
// not differ, while a decay from -20 dB to silence counts as 979 dB. Two infinities give a NaN
// difference, which exceeds no threshold.
TEST(ReportThresholds, DecibelChangeMustExceedTheThreshold) {
    const double at_minus_20 = db_to_amplitude(-20.0);
    // Computed with the same function the check relies on, about 6.02 dB, so the row meets the
    // threshold to the last bit. A rounded literal could land on either side of it.
    const double half_to_quarter = std::fabs(amplitude_to_db(0.5) - amplitude_to_db(0.25));
    const ThresholdCase cases[] = {
        {"0.8 dB quieter", channel(db_to_amplitude(-20.8), at_minus_20, 0.5, 0.5), 1.0, false},
        {"1.2 dB quieter", channel(db_to_amplitude(-21.2), at_minus_20, 0.5, 0.5), 1.0, true},
        {"peak alone moved", channel(0.1, 0.1, 1.0, 0.5), 1.0, true},
        {"exactly the threshold", channel(0.5, 0.25, 0.5, 0.5), half_to_quarter, false},
        {"threshold 0, any change", channel(0.5000001, 0.5, 0.5, 0.5), 0.0, true},
        {"threshold 0, no change", channel(0.5, 0.5, 0.5, 0.5), 0.0, false},
        {"decay to silence", channel(0.00001, at_minus_20, 0.0, 0.0), 1.0, true},
        {"silence stays silence", channel(0.0, 0.000001, 0.0, 0.0), 1.0, false},
        {"first report against 0", channel(at_minus_20, 0.0, at_minus_20, 0.0), 1.0, true},
        {"not-a-number reads as silence", channel(nan, 0.0, 0.0, 0.0), 0.0, false},
        {"infinite difference of infinities", channel(inf, inf, inf, inf), 0.0, false},
    };
    for (const ThresholdCase& c : cases) {
        EXPECT_EQ(channel_changed_db(c.c, c.threshold), c.changed) << c.what;
    }
}

// Unlike the decibel check, an amplitude at or below 0.00001 counts as changed even if nothing
// moved and the threshold is large, and so does NaN. The levels of 0.5 and 0.75 are exact in
// binary, which makes their difference exactly 0.25 and lets the row test equality with the
// threshold.
TEST(ReportThresholds, LinearChangeMustExceedTheThresholdOrBeSilent) {
    const ThresholdCase cases[] = {
        {"moved by more", channel(0.75, 0.5, 0.75, 0.75), 0.125, true},
        {"moved by exactly the threshold", channel(0.75, 0.5, 0.75, 0.75), 0.25, false},
        {"peak alone moved", channel(0.5, 0.5, 0.75, 0.5), 0.125, true},
        {"unchanged", channel(0.5, 0.5, 0.5, 0.5), 0.0, false},
        {"at the silence floor", channel(0.00001, 0.00001, 0.0, 0.0), 1.0, true},
        {"just above the floor", channel(0.0000101, 0.0000101, 0.0, 0.0), 1.0, false},
        {"not a number", channel(nan, 0.0, 0.0, 0.0), 1.0, true},
    };
    for (const ThresholdCase& c : cases) {
        EXPECT_EQ(channel_changed_linear(c.c, c.threshold), c.changed) << c.what;
    }
}

// Each value goes through both functions. The low end stays within -116 to -12 and the high end
// within 3 to 32, so the two can never meet or cross: -5 becomes -12 as a low end and 3 as a high
// end. NaN takes the lower limit of each.
TEST(AttributeLimits, DisplayRangeEndsAreClamped) {
    struct Case {
        double value;
        double low;
        double high;
    };
    const Case cases[] = {
        {-200.0, -116.0, 3.0}, {-116.0, -116.0, 3.0}, {-60.0, -60.0, 3.0}, {-5.0, -12.0, 3.0},
        {10.0, -12.0, 10.0},   {100.0, -12.0, 32.0},  {nan, -116.0, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clamp_display_range_low(c.value), c.low) << c.value;
        EXPECT_EQ(clamp_display_range_high(c.value), c.high) << c.value;
    }
}

// The full integer has to be judged before it is narrowed: 256 cut to eight bits would be 0, yet
// it must give 1.
TEST(AttributeLimits, OrientationIsZeroOrOne) {
    const std::pair<int64_t, uint8_t> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {5, 1}, {256, 1}};
    for (const auto& [value, orientation] : cases) {
        EXPECT_EQ(orientation_from_long(value), orientation) << value;
    }
}

// With orientation 0 the width is held within 1 to 500 and the height within 30 to 2048;
// orientation 1 swaps the two axes. Rounding up forgives a tiny excess, so 20.00005 stays 20 while
// 20.3 becomes 21. For an orientation other than 0 or 1 the proposal comes back untouched, without
// even being rounded.
TEST(BoxSize, ProposalsAreRoundedUpAndLimitedByOrientation) {
    struct Case {
        uint8_t orientation;
        pvk_size proposal;
        pvk_size allowed;
    };
    const Case cases[] = {
        {0, {0.5, 10}, {1, 30}},         {0, {1000, 5000}, {500, 2048}},
        {0, {20.00005, 100}, {20, 100}}, {0, {20.3, 100.0001}, {21, 100}},
        {0, {nan, nan}, {1, 30}},        {1, {10, 10}, {30, 10}},
        {1, {3000, 600}, {2048, 500}},   {1, {100, 5}, {100, 5}},
        {7, {0.5, 5000}, {0.5, 5000}},
    };
    for (const Case& c : cases) {
        const pvk_size allowed = meter_allowed_size(c.orientation, c.proposal);
        EXPECT_EQ(allowed.width, c.allowed.width) << c.proposal.width << " x " << c.proposal.height;
        EXPECT_EQ(allowed.height, c.allowed.height)
            << c.proposal.width << " x " << c.proposal.height;
    }
}

// The mode matters only for the amplitude output, kind 2 with index 0. There an unknown mode such
// as 255 gives no text, while the input text for kind 1 ignores it. Indexes beyond the listed ones
// and other kinds give null as well.
TEST(Assist, DescriptionsFollowKindIndexAndMode) {
    struct Case {
        int64_t kind;
        int64_t index;
        uint8_t mode;
        const char* text;  // null: nothing written
    };
    const Case cases[] = {
        {1, 0, 0, "(float/signal) Input to Meter"},
        {1, 0, 255, "(float/signal) Input to Meter"},
        {1, 1, 0, nullptr},
        {2, 0, 0, "(float) Amplitude (in dB)"},
        {2, 0, 1, "(float) Amplitude (linear)"},
        {2, 0, 255, nullptr},
        {2, 1, 1, "(int) Channel for Amplitude Output"},
        {2, 2, 0, nullptr},
        {3, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* text = meter_assist_text(c.kind, c.index, c.mode);
        // Where nothing is to be written the function must return null itself; an empty string
        // would fail.
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << c.kind << "/" << c.index;
        } else {
            ASSERT_NE(text, nullptr) << c.kind << "/" << c.index;
            EXPECT_STREQ(text, c.text);
        }
    }
}

}  // namespace
