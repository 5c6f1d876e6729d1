// Where levels land: zone and fraction on both scales, and the colour
// interpolation the zones use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry.h"
#include "draw/draw.h"

namespace {

// Checks the functions that turn a decibel or linear level into a zone plus a fraction within it,
// and the mixing of two colours. Level tests list their inputs in a table of LevelCase rows and
// hand the result to expect_level, which compares zone and fraction. Bars and markers are tested
// apart because they differ at the top of the scale. The tests share no mutable state, so they can
// run in any order.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One row: the input level with the zone and fraction it must give; what is printed on failure to
// tell the rows of a loop apart.
struct LevelCase {
    const char* what;
    double in;
    meter_zone zone;
    double fraction;
};

void expect_level(const meter_zone_level& got, const LevelCase& c) {
    EXPECT_EQ(got.zone, c.zone) << c.what;
    // The bound absorbs rounding in the division, yet a NaN fraction still fails, since its
    // difference from the expected value is not within any bound.
    EXPECT_NEAR(got.fraction, c.fraction, 1e-12) << c.what;
}

TEST(DecibelBarLevel, LowerZoneUpperZoneAndNothingAtOrBelowLow) {
    // The lower zone spans -70 to 0 dB and the upper 0 to 6, so -20 gives (-20 + 70) / 70 and +3
    // gives 3 / 6. The boundaries are one-sided: -70 is already none, while 0 already belongs to
    // upper with fraction 0.
    const LevelCase cases[] = {
        {"-20 dB", -20, meter_zone::lower, 50.0 / 70},
        {"-35 dB is halfway", -35, meter_zone::lower, 0.5},
        {"-80 dB below the range", -80, meter_zone::none, 0},
        {"exactly low", -70, meter_zone::none, 0},
        {"silence", -999, meter_zone::none, 0},
        {"exactly 0 dB", 0, meter_zone::upper, 0},
        {"+3 dB", 3, meter_zone::upper, 0.5},
        {"above high is limited", 6.02, meter_zone::upper, 1},
        {"infinity is limited", inf, meter_zone::upper, 1},
        {"not a number", nan, meter_zone::none, 0},
    };
    for (const auto& c : cases) {
        expect_level(meter_db_bar_level(c.in, -70, 6, 9), c);
    }
}

TEST(DecibelBarLevel, WithoutClipAreaFromZeroUpShowsJustBelowZero) {
    // With a last argument of 0, levels from 0 dB up are held at -1e-7 dB in the lower zone. That
    // fraction is about 1.4e-9 short of 1, well beyond the 1e-12 tolerance, so a result of exactly
    // 1 would fail.
    const LevelCase cases[] = {
        {"0 dB", 0, meter_zone::lower, (-1e-7 + 70) / 70},
        {"+6 dB", 6.02, meter_zone::lower, (-1e-7 + 70) / 70},
        {"-20 dB unchanged", -20, meter_zone::lower, 50.0 / 70},
    };
    for (const auto& c : cases) {
        expect_level(meter_db_bar_level(c.in, -70, 6, 0), c);
    }
    EXPECT_LT(meter_db_bar_level(0, -70, 6, 0).fraction, 1.0);
}

TEST(DecibelMarkerLevel, StaysInUpperZoneWithoutClipArea) {
    // The marker function takes no clip size: +3.52 dB stays in upper at about 3.52 / 6 = 0.587.
    const LevelCase cases[] = {
        {"-6.02 dB", 20 * std::log10(0.5), meter_zone::lower, (20 * std::log10(0.5) + 70) / 70},
        {"+3.52 dB", 20 * std::log10(1.5), meter_zone::upper, 20 * std::log10(1.5) / 6},
        {"above high", 10, meter_zone::upper, 1},
        {"exactly low", -70, meter_zone::none, 0},
        {"not a number", nan, meter_zone::none, 0},
    };
    for (const auto& c : cases) {
        expect_level(meter_db_marker_level(c.in, -70, 6), c);
    }
}

TEST(DecibelFractions, StayInsideTheirZoneForRangesNoSetterLeaves) {
    // A high of "not a number" or 0 would otherwise send u anywhere.
    for (double high : {nan, 0.0, -5.0}) {
        const meter_zone_level l = meter_db_marker_level(1e6, -70, high);
        // Comparisons with NaN are false, so these bounds also reject a NaN fraction. The zone is
        // left open here.
        EXPECT_GE(l.fraction, 0.0);
        EXPECT_LE(l.fraction, 1.0);
    }
}

TEST(LinearBarLevel, ThresholdLimitAndWhatIsNotALevel) {
    const LevelCase horizontal[] = {
        {"0.5", 0.5, meter_zone::lower, 0.5},
        {"0.000001 still draws", 0.000001, meter_zone::lower, 0.000001},
        {"0", 0, meter_zone::none, 0},
        {"negative", -0.3, meter_zone::none, 0},
        {"above full scale", 3.0, meter_zone::lower, 1},
        {"infinity", inf, meter_zone::lower, 1},
        {"minus infinity", -inf, meter_zone::none, 0},
        {"not a number", nan, meter_zone::none, 0},
    };
    for (const auto& c : horizontal) {
        expect_level(meter_linear_bar_level(c.in, 0.0), c);
    }
    // The same 0.000001 draws with a threshold of 0.0 above; only the threshold differs.
    expect_level(meter_linear_bar_level(0.000001, meter_linear_vertical_threshold),
                 {"vertical: below the silence floor", 0, meter_zone::none, 0});
    expect_level(meter_linear_bar_level(0.00001, meter_linear_vertical_threshold),
                 {"vertical: the floor itself", 0, meter_zone::none, 0});
}

TEST(LinearMarkerLevel, FullScaleFromOneUp) {
    // Unlike the linear bar, which stays in lower with fraction 1 at 3.0, the marker changes to
    // full with fraction 0 from exactly 1.
    const LevelCase cases[] = {
        {"0.25", 0.25, meter_zone::lower, 0.25},
        {"just below 1", 0.999, meter_zone::lower, 0.999},
        {"1", 1.0, meter_zone::full, 0},
        {"3", 3.0, meter_zone::full, 0},
        {"infinity", inf, meter_zone::full, 0},
        {"0", 0.0, meter_zone::none, 0},
        {"not a number", nan, meter_zone::none, 0},
    };
    for (const auto& c : cases) {
        expect_level(meter_linear_marker_level(c.in, 0.0), c);
    }
}

// At f = 0.25 green is 0.2 + 0.25 * 0.4 = 0.3 and alpha 1 - 0.25 * 0.5 = 0.875; f of 0 and 1 must
// return the end colours.
TEST(ColorMix, InterpolatesEveryComponentAlphaIncluded) {
    const pvk_rgba from{0.0, 0.2, 1.0, 1.0};
    const pvk_rgba to{1.0, 0.6, 0.0, 0.5};
    const struct {
        double f;
        pvk_rgba want;
    } cases[] = {
        {0.0, from},
        {1.0, to},
        {0.5, {0.5, 0.4, 0.5, 0.75}},
        {0.25, {0.25, 0.3, 0.75, 0.875}},
    };
    for (const auto& c : cases) {
        const pvk_rgba got = meter_mix_color(from, to, c.f);
        EXPECT_DOUBLE_EQ(got.red, c.want.red) << c.f;
        EXPECT_DOUBLE_EQ(got.green, c.want.green) << c.f;
        EXPECT_DOUBLE_EQ(got.blue, c.want.blue) << c.f;
        EXPECT_DOUBLE_EQ(got.alpha, c.want.alpha) << c.f;
    }
}

}  // namespace
