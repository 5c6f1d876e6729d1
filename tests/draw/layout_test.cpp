// Geometry of the meter as plain functions: channels across the box, the
// areas along the bars, and the whole-pixel conversions they rest on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "core/geometry.h"
#include "meter.h"

namespace {

// One row: count channels asked for across extent pixels, then the layout expected from them. The
// thickness is the pitch of a band and includes the gap.
struct ChannelCase {
    int32_t count;
    double extent;
    int32_t drawn;
    double thickness;
    double gap;
};

TEST(ChannelLayout, DrawsOnlyChannelsAtLeastThreePixelsThick) {
    const ChannelCase cases[] = {
        {4, 40, 4, 10, 1},        // 100 x 40 horizontal, four bands of 10
        {8, 20, 6, 20.0 / 6, 1},  // 2.5 and 2.857 are too thin: six drawn
        {3, 9, 3, 3, 1},          // exactly 3 passes
        {2, 5, 1, 5, 0},          // one channel fills the extent, no gap
        {1, 5, 1, 5, 0},
        {1, 0, 1, 0, 0},
        {5, 0, 1, 0, 0},  // nothing across: one channel of nothing
        {2, 2.7, 1, 2.7, 0},
        {0, 12, 1, 12, 0},  // below the record's minimum: one channel
        {-3, 12, 1, 12, 0},
        {1000000, 100, 33, 100.0 / 33, 1},
        {std::numeric_limits<int32_t>::max(), 30, 10, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " channels across " << c.extent);
        const meter_layout l = meter_channel_layout(c.count, c.extent);
        EXPECT_EQ(l.drawn_count, c.drawn);
        EXPECT_DOUBLE_EQ(l.channel_thickness, c.thickness);
        EXPECT_EQ(l.channel_gap, c.gap);
        // The margin is what remains of the extent after drawn bands of equal thickness, so it is
        // zero but for rounding, hence the tolerance.
        EXPECT_NEAR(l.margin, 0.0, 1e-12);
        EXPECT_DOUBLE_EQ(meter_bar_thickness(l), c.thickness - c.gap);
    }
}

// The plain search from the full count, one count at a time.
meter_layout search_from_full_count(int32_t count, double e) {
    // For 8 channels across 20 it rejects 20/8 = 2.5 and 20/7 = 2.857 and returns 6 at 3.333. A
    // count of 1, 0 or less skips the loop and gives one channel over the whole extent, without
    // gap or margin.
    for (int32_t n = count; n > 1; --n) {
        const double thickness = e / n;
        if (thickness >= 3.0) {
            return {n, thickness, 1.0, (e - n * thickness) * 0.5};
        }
    }
    return {1, e, 0.0, 0.0};
}

TEST(ChannelLayout, ShortenedSearchFindsWhatTheFullSearchFinds) {
    for (int32_t count = 1; count <= 120; ++count) {
        // Steps of 0.25 are exact in binary, so the loop doesn't drift: it reaches 200 and meets
        // the limit of 3 pixels exactly, as with 9 across 3 channels.
        for (double e = 0; e <= 200; e += 0.25) {
            const meter_layout want = search_from_full_count(count, e);
            const meter_layout got = meter_channel_layout(count, e);
            ASSERT_EQ(got.drawn_count, want.drawn_count) << count << " across " << e;
            // Exact equality, unlike the table test: both searches must end in the same
            // arithmetic, down to the rounding left in the margin.
            ASSERT_EQ(got.channel_thickness, want.channel_thickness);
            ASSERT_EQ(got.channel_gap, want.channel_gap);
            ASSERT_EQ(got.margin, want.margin);
        }
    }
}

// Bands follow each other by the full thickness, gap included: the six drawn here start at 0,
// 3.33, 6.67 and so on to 16.67.
TEST(ChannelLayout, BandsStartOneThicknessApart) {
    const meter_layout l = meter_channel_layout(8, 20);
    for (int32_t j = 0; j < l.drawn_count; ++j) {
        EXPECT_DOUBLE_EQ(meter_band_start(l, j), j * 20.0 / 6);
    }
}

TEST(ClipLength, FollowsClipSizeWithNormalForUnknownValues) {
    const struct {
        uint8_t clip_size;
        double length;
    } cases[] = {{0, 9}, {1, 15}, {2, 0}, {3, 9}, {255, 9}};
    for (const auto& c : cases) {
        // Braced to int because a uint8_t would be printed as a character.
        EXPECT_EQ(meter_clip_length(c.clip_size), c.length) << int{c.clip_size};
    }
}

// Built from the right: right_edge is width - 1 truncated, the clip area ends there, and the bar
// area stops one column before clip_start. A width of 100 with a clip length of 9 gives 99, 90 and
// 89, so column 89 is the gap and column 99 stays unpainted. A tiny box gives negative lengths,
// which this function passes on; the cutting is tested with meter_rect_inside.
TEST(HorizontalLayout, BarAreaGapClipAreaThenUnpaintedStrip) {
    const struct {
        double width, clip_length, right_edge, bar_length, clip_start, clip_end;
    } cases[] = {
        {100, 9, 99, 89, 90, 99},   {100.5, 9, 99, 89, 90, 99},  // truncated
        {100.9, 9, 99, 89, 90, 99}, {100, 15, 99, 83, 84, 99},
        {100, 0, 99, 98, 99, 99},  // no clip area: the bar area ends at right_edge - 1
        {0.5, 9, 0, -10, -9, 0},   // -0.5 truncates toward zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const meter_horizontal_values h = meter_horizontal_layout(c.width, c.clip_length);
        EXPECT_EQ(h.right_edge, c.right_edge);
        EXPECT_EQ(h.bar_length, c.bar_length);
        EXPECT_EQ(h.clip_start, c.clip_start);
        EXPECT_EQ(h.clip_end, c.clip_end);
    }
}

// Built from the top: the clip area starts at 0, one gap row follows, and the bar area runs down
// to the truncated height. For 100.9 with a clip length of 9 that is 10 to 100, a length of 90.
// Unlike the horizontal layout, no strip is kept free at the far end.
TEST(VerticalLayout, ClipAreaAtTopGapThenBarAreaToTruncatedHeight) {
    const struct {
        double height, clip_length, clip_bottom, bar_top, bar_bottom, bar_length;
    } cases[] = {
        {100, 9, 9, 10, 100, 90},
        {100.9, 9, 9, 10, 100, 90},
        {100, 15, 15, 16, 100, 84},
        {100, 0, 0, 1, 100, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const meter_vertical_values v = meter_vertical_layout(c.height, c.clip_length);
        EXPECT_EQ(v.clip_area_top, 0);
        EXPECT_EQ(v.clip_area_bottom, c.clip_bottom);
        EXPECT_EQ(v.bar_area_top, c.bar_top);
        EXPECT_EQ(v.bar_area_bottom, c.bar_bottom);
        EXPECT_EQ(v.bar_length, c.bar_length);
    }
}

// Truncation is limited to the 32-bit integer range and floor to the 64-bit one, so 1e12 is cut by
// the first and kept by the second. The upper limit of floor is the largest double below 2^63,
// since 2^63 itself would not fit. NaN becomes 0 in both.
TEST(PixelArithmetic, TruncateAndFloorSaturateInsteadOfOverflowing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in, truncated, floored;
    } cases[] = {
        {2.7, 2, 2},
        {-2.7, -2, -3},
        {-0.5, 0, -1},
        {1e12, 2147483647.0, 1e12},
        {-1e12, -2147483648.0, -1e12},
        {1e300, 2147483647.0, 9223372036854774784.0},
        {inf, 2147483647.0, 9223372036854774784.0},
        {-inf, -2147483648.0, -9223372036854775808.0},
        {nan, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meter_truncate(c.in), c.truncated) << c.in;
        EXPECT_EQ(meter_floor(c.in), c.floored) << c.in;
    }
}

// A rectangle is cut by its edges, not just moved: {-5, 0, 9, 40} in a box 5 wide ends at 4, so it
// becomes x 0, width 4. A negative or undefined length becomes 0. The last row lies outside by
// rounding alone and must come back unchanged.
TEST(RectInside, LeavesRectanglesInsideBitForBitAndCutsOthers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        meter_rect in;
        double w, h;
        meter_rect out;
    } cases[] = {
        {{0, 35.714285714285715, 20, 64.285714285714285},
         20,
         100,
         {0, 35.714285714285715, 20, 64.285714285714285}},
        {{90, 0, 0, 40}, 100, 40, {90, 0, 0, 40}},
        {{0, 0, -11, 40}, 0, 40, {0, 0, 0, 40}},  // negative length
        {{-10, 0, 9, 40}, 0, 40, {0, 0, 0, 40}},  // wholly left of the box
        {{-5, 0, 9, 40}, 5, 40, {0, 0, 4, 40}},   // partly
        {{0, 10, 5, -5}, 5, 5, {0, 5, 5, 0}},     // up from beyond the bottom
        {{0, 0, 20, 9}, 20, 5, {0, 0, 20, 5}},
        {{nan, 0, 1, 1}, 5, 5, {0, 0, 0, 1}},
        // 7 channels across 29 px: the margin is -1.8e-15 by rounding alone
        {{0, -1.7763568394002505e-15, 89, 29.000000000000004},
         100,
         29,
         {0, -1.7763568394002505e-15, 89, 29.000000000000004}},
    };
    for (const auto& c : cases) {
        const meter_rect r = meter_rect_inside(c.in, c.w, c.h);
        // Bits are compared because == takes -0.0 for 0.0 and would let a change of sign through.
        EXPECT_EQ(std::bit_cast<uint64_t>(r.x), std::bit_cast<uint64_t>(c.out.x));
        EXPECT_EQ(std::bit_cast<uint64_t>(r.y), std::bit_cast<uint64_t>(c.out.y));
        EXPECT_EQ(std::bit_cast<uint64_t>(r.width), std::bit_cast<uint64_t>(c.out.width));
        EXPECT_EQ(std::bit_cast<uint64_t>(r.height), std::bit_cast<uint64_t>(c.out.height));
    }
}

}  // namespace
