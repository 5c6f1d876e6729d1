// The four painters through a real box: the exact graphics calls of one paint
// for each kind of bar and marker, in both looks and on both scales.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expected_ops.hpp"
#include "meter_box.hpp"

namespace {

using namespace draw_test;

// State written into one channel record. Both levels are amplitudes, not decibels: 0.1 is -20 dB
// and 1.0 is 0 dB. The defaults give a silent channel without a marker.
struct Level {
    double amplitude = 0;
    double peak = 0;
    int32_t hold_samples = 0;
};

// One paint: a box is made from look, channels fill its records from index 0, and the calls must
// equal expected.
struct PaintCase {
    const char* what;
    MeterLook look;
    std::vector<Level> channels;
    Ops expected;
    // Set after the box is made, so a value such as 7 reaches the painter without passing through
    // the clip_size attribute.
    int raw_clip_size = -1;  // written straight into the record when 0 or more
};

// Looks of the cases: 100 x 40 horizontal and 20 x 100 vertical boxes.
MeterLook look(int mode, int orientation, int clip_size = 0, int active = 1) {
    MeterLook l;
    l.mode = mode;
    l.orientation = orientation;
    l.clip_size = clip_size;
    l.active = active;
    // Only the vertical size is set here; the horizontal 100 x 40 comes from the defaults of
    // MeterLook.
    if (orientation == 0) {
        l.width = 20;
        l.height = 100;
    }
    return l;
}
// The look is taken by value, so a shared base look can be varied for one case without changing
// the others. The change is a plain function pointer, which only a lambda without captures
// converts to.
MeterLook with(MeterLook l, void (*change)(MeterLook&)) {
    change(l);
    return l;
}

// An amplitude of 2.0 gives 6.02 dB, slightly above the default high end of 6, which is why the
// cases treat it as limited to the top. Zero gives minus infinity, so this is used for audible
// levels only.
double db(double amplitude) { return 20.0 * std::log10(amplitude); }
// Fractions as the zones define them, for display_range -70 .. 6.
double t_of(double level_db) { return (level_db + 70.0) * (-1.0 / -70.0); }
double u_of(double level_db) { return std::min(level_db, 6.0) / 6.0; }
// Colour of the range up to 0 dB: cold at fraction 0, warm at 1.
pvk_rgba lower(double f) { return mix(cold, warm, f); }
// Colour above 0 dB: hot at u = 0, overload at u = 1. The blend starts from overload, so its
// fraction is 1 - u.
pvk_rgba upper(double u) { return mix(overload, hot, 1.0 - u); }

// Backgrounds of the two standard boxes with a 9-pixel clip area.
Expect horizontal_bg() {
    // The clip area is 9 wide and ends at column 99, so the bar area covers columns 0 to 88.
    // Columns 89 (the gap) and 99 get no background. The chained calls return a reference to the
    // temporary, and the move takes its contents into the result before it is destroyed.
    return std::move(Expect().source(bg).fast({0, 0, 89, 40}).fast({90, 0, 9, 40}));
}
// The clip area takes rows 0 to 8, row 9 is the gap, and the bar area runs from row 10 down to
// 100.
Expect vertical_bg() {
    return std::move(Expect().source(bg).fast({0, 0, 20, 9}).fast({0, 10, 20, 90}));
}

const double t20 = t_of(db(0.1));                // -20 dB: 0.714...
// A hair below 1 (about 0.9999999986): without a clip area the level is held just under 0 dB, so
// the lit end is neither quite full nor quite warm.
const double t_no_clip = t_of(-0.0000001);       // 0 dB and up without a clip area
// Unlit length measured from the top of the bar area, so the bar starts at 10 + 25.714 = 35.714.
// The marker for the same level is floored to row 35. Defined after t20 because constants in one
// file are initialised in order of definition.
const double k20_vertical = (1.0 - t20) * 90.0;  // 25.714..., not snapped

// Horizontal lit lengths are rounded up: -20 dB lights 0.714 of 89 = 63.57, so 64 columns, and
// linear 0.5 lights 44.5, so 45. The ramp starts at x = 2 and ends 2 past the lit end, at 66 or
// 47, but at 99 once a decibel level reaches the clip area. A marker in the bar area sits on the
// column after the same rounded length: 0.25 of 89 is 22.25, so column 23.
std::vector<PaintCase> cases() {
    const MeterLook dbh = look(0, 1);
    const MeterLook dbv = look(0, 0);
    const MeterLook linh = look(1, 1);
    const MeterLook linv = look(1, 0);
    // Vertical bars keep their fraction and only markers are floored: linear 0.25 lies at 10 +
    // 0.75 * 90 = 77.5, so its marker takes row 77. Within one channel the clip area comes before
    // the bar and the marker last, and a channel is finished before the next begins. This order
    // matters, because the calls are compared one by one and the gradients are numbered in
    // sequence.
    return {
        // Decibel scale, horizontal.
        {"-20 dB: lower bar, ramp shifted 2 px right",
         dbh,
         {{0.1}},
         horizontal_bg().gradient({2, 20}, cold, {66, 20}, lower(t20), {0, 0, 64, 40}).ops()},
        {"-80 dB: below the range, no bar", dbh, {{0.0001}}, horizontal_bg().ops()},
        {"the silence floor itself: no bar", dbh, {{0.00001}}, horizontal_bg().ops()},
        {"exactly 0 dB: empty clip rectangle, full bar area",
         dbh,
         {{1.0}},
         horizontal_bg()
             .gradient({90, 20}, hot, {90, 20}, upper(0), {90, 0, 0, 40})
             .gradient({2, 20}, cold, {99, 20}, warm, {0, 0, 89, 40})
             .ops()},
        {"+6 dB: limited to high, clip area fully lit",
         dbh,
         {{2.0}},
         horizontal_bg()
             .gradient({90, 20}, hot, {99, 20}, upper(1), {90, 0, 9, 40})
             .gradient({2, 20}, cold, {99, 20}, warm, {0, 0, 89, 40})
             .ops()},
        {"extended clip area",
         look(0, 1, 1),
         {{2.0}},
         Expect()
             .source(bg)
             .fast({0, 0, 83, 40})
             .fast({84, 0, 15, 40})
             .gradient({84, 20}, hot, {99, 20}, upper(1), {84, 0, 15, 40})
             .gradient({2, 20}, cold, {99, 20}, warm, {0, 0, 83, 40})
             .ops()},
        {"an unknown clip size draws like Normal",
         dbh,
         {{2.0}},
         horizontal_bg()
             .gradient({90, 20}, hot, {99, 20}, upper(1), {90, 0, 9, 40})
             .gradient({2, 20}, cold, {99, 20}, warm, {0, 0, 89, 40})
             .ops(),
         7},
        {"no clip area: +6 dB is a lower bar, its peak overload in the gap column",
         look(0, 1, 2),
         {{2.0, 2.0, 100}},
         Expect()
             .source(bg)
             .fast({0, 0, 98, 40})
             .gradient({2, 20}, cold, {100, 20}, lower(t_no_clip), {0, 0, 98, 40})
             .solid(upper(1), {98, 0, 1, 40})
             .ops()},
        {"-6 dB held peak: marker just past the lit end",
         dbh,
         {{0, 0.5, 100}},
         horizontal_bg().solid(lower(t_of(db(0.5))), {82, 0, 1, 40}).ops()},
        {"hold counted down: no marker", dbh, {{0, 0.5, 0}}, horizontal_bg().ops()},
        {"drawpeakhold off: no marker",
         with(dbh, [](MeterLook& l) { l.drawpeakhold = 0; }),
         {{0, 0.5, 100}},
         horizontal_bg().ops()},
        {"+3.5 dB held peak in the clip area",
         dbh,
         {{0, 1.5, 100}},
         horizontal_bg().solid(upper(u_of(db(1.5))), {95, 0, 1, 40}).ops()},
        {"held peak at high: the column at right_edge",
         dbh,
         {{0, 4.0, 100}},
         horizontal_bg().solid(upper(1), {99, 0, 1, 40}).ops()},
        {"bar and marker at the same level: marker on the first unlit column",
         dbh,
         {{0.1, 0.1, 100}},
         horizontal_bg()
             .gradient({2, 20}, cold, {66, 20}, lower(t20), {0, 0, 64, 40})
             .solid(lower(t20), {64, 0, 1, 40})
             .ops()},
        {"inactive: grey ramp whatever the level, grey marker",
         look(0, 1, 0, 0),
         {{0.1, 0.1, 100}},
         horizontal_bg()
             .gradient({2, 20}, inactive_cold, {66, 20}, inactive_warm, {0, 0, 64, 40})
             .solid(inactive_warm, {64, 0, 1, 40})
             .ops()},
        {"inactive above 0 dB: the clip area keeps its hot ramp and marker",
         look(0, 1, 0, 0),
         {{2.0, 2.0, 100}},
         horizontal_bg()
             .gradient({90, 20}, hot, {99, 20}, upper(1), {90, 0, 9, 40})
             .gradient({2, 20}, inactive_cold, {99, 20}, inactive_warm, {0, 0, 89, 40})
             .solid(upper(1), {99, 0, 1, 40})
             .ops()},
        {"four channels in 100 x 40: bands 10 apart, bars 9 thick",
         with(dbh, [](MeterLook& l) { l.channels = 4; }),
         {{0.1}, {1.0}, {0}, {2.0, 0.5, 100}},
         horizontal_bg()
             .gradient({2, 20}, cold, {66, 20}, lower(t20), {0, 0, 64, 9})
             .gradient({90, 20}, hot, {90, 20}, upper(0), {90, 10, 0, 9})
             .gradient({2, 20}, cold, {99, 20}, warm, {0, 10, 89, 9})
             .gradient({90, 20}, hot, {99, 20}, upper(1), {90, 30, 9, 9})
             .gradient({2, 20}, cold, {99, 20}, warm, {0, 30, 89, 9})
             .solid(lower(t_of(db(0.5))), {82, 30, 1, 9})
             .ops()},
        {"fractional box: truncated along, exact across",
         with(dbh,
              [](MeterLook& l) {
                  // 100.5 - 1 is truncated to 99, so every column stays where it is in a box 100
                  // wide.
                  l.width = 100.5;
                  // Across the bars nothing is rounded: the rectangles are 40.5 high and the ramp
                  // runs along y = 20.25, half of that.
                  l.height = 40.5;
              }),
         {{0.1}},
         Expect()
             .source(bg)
             .fast({0, 0, 89, 40.5})
             .fast({90, 0, 9, 40.5})
             .gradient({2, 20.25}, cold, {66, 20.25}, lower(t20), {0, 0, 64, 40.5})
             .ops()},
        {"a display range whose low end is the level: nothing drawn",
         with(dbh, [](MeterLook& l) { l.low = db(0.01); }),
         {{0.01, 0.01, 100}},
         horizontal_bg().ops()},

        // Decibel scale, vertical.
        {"vertical -20 dB: bar not snapped, marker floored",
         dbv,
         {{0.1, 0.1, 100}},
         vertical_bg()
             .gradient({10, 10 + k20_vertical}, lower(t20), {10, 100}, cold,
                       {0, 10 + k20_vertical, 20, 90 - k20_vertical})
             .solid(lower(t20), {0, 35, 20, 1})
             .ops()},
        {"vertical +6 dB: clip ramp along x = 2.5, then the full bar",
         dbv,
         {{2.0}},
         vertical_bg()
             .gradient({2.5, 0}, upper(1), {2.5, 9}, hot, {0, 0, 20, 9})
             .gradient({10, 10}, warm, {10, 100}, cold, {0, 10, 20, 90})
             .ops()},
        {"vertical +3.5 dB: the lit part of the clip area",
         dbv,
         {{1.5}},
         vertical_bg()
             .gradient({2.5, 9 * (1 - u_of(db(1.5)))}, upper(u_of(db(1.5))), {2.5, 9}, hot,
                       {0, 9 * (1 - u_of(db(1.5))), 20, 9 - 9 * (1 - u_of(db(1.5)))})
             .gradient({10, 10}, warm, {10, 100}, cold, {0, 10, 20, 90})
             .ops()},
        {"vertical 0 dB peak: the gap row",
         dbv,
         {{0, 1.0, 100}},
         vertical_bg().solid(upper(0), {0, 9, 20, 1}).ops()},
        {"vertical peak at high: the top row",
         dbv,
         {{0, 2.0, 100}},
         vertical_bg().solid(upper(1), {0, 0, 20, 1}).ops()},
        {"vertical without clip area: peak at high on the bar area's top row",
         look(0, 0, 2),
         {{2.0, 2.0, 100}},
         Expect()
             .source(bg)
             .fast({0, 1, 20, 99})
             .gradient({10, 1 + (1 - t_no_clip) * 99}, lower(t_no_clip), {10, 100}, cold,
                       {0, 1 + (1 - t_no_clip) * 99, 20, 99 - (1 - t_no_clip) * 99})
             .solid(upper(1), {0, 1, 20, 1})
             .ops()},
        {"vertical inactive: grey ramp from the lit end down",
         look(0, 0, 0, 0),
         {{0.1, 0.1, 100}},
         vertical_bg()
             .gradient({10, 10 + k20_vertical}, inactive_warm, {10, 100}, inactive_cold,
                       {0, 10 + k20_vertical, 20, 90 - k20_vertical})
             .solid(inactive_warm, {0, 35, 20, 1})
             .ops()},
        {"vertical 100.9 high: bar area ends at 100",
         with(dbv, [](MeterLook& l) { l.height = 100.9; }),
         {{2.0}},
         vertical_bg()
             .gradient({2.5, 0}, upper(1), {2.5, 9}, hot, {0, 0, 20, 9})
             .gradient({10, 10}, warm, {10, 100}, cold, {0, 10, 20, 90})
             .ops()},

        // Linear scale, horizontal.
        {"linear 0.5",
         linh,
         {{0.5}},
         horizontal_bg().gradient({2, 20}, cold, {47, 20}, lower(0.5), {0, 0, 45, 40}).ops()},
        {"linear 0.000001: lit length rounded up to 1 px",
         linh,
         {{0.000001}},
         horizontal_bg().gradient({2, 20}, cold, {3, 20}, lower(0.000001), {0, 0, 1, 40}).ops()},
        {"linear negative: no bar", linh, {{-0.3}}, horizontal_bg().ops()},
        {"linear above full scale: limited, never into the clip area",
         linh,
         {{3.0}},
         horizontal_bg().gradient({2, 20}, cold, {91, 20}, lower(1), {0, 0, 89, 40}).ops()},
        {"linear inactive bar",
         look(1, 1, 0, 0),
         {{0.5}},
         horizontal_bg()
             .gradient({2, 20}, inactive_cold, {47, 20}, inactive_warm, {0, 0, 45, 40})
             .ops()},
        {"linear held 0.25",
         linh,
         {{0, 0.25, 100}},
         horizontal_bg().solid(lower(0.25), {23, 0, 1, 40}).ops()},
        {"linear held 0.25 inactive",
         look(1, 1, 0, 0),
         {{0, 0.25, 100}},
         horizontal_bg().solid(inactive_warm, {23, 0, 1, 40}).ops()},
        {"linear held just below 1: the gap column",
         linh,
         {{0, 0.999, 100}},
         horizontal_bg().solid(lower(0.999), {89, 0, 1, 40}).ops()},
        {"linear held full scale: the whole clip area in overload",
         linh,
         {{0, 1.0, 100}},
         horizontal_bg().solid(overload, {90, 0, 9, 40}).ops()},
        {"linear held full scale, inactive: still overload",
         look(1, 1, 0, 0),
         {{0, 3.0, 100}},
         horizontal_bg().solid(overload, {90, 0, 9, 40}).ops()},
        {"linear held full scale without clip area: nothing",
         look(1, 1, 2),
         {{0, 3.0, 100}},
         Expect().source(bg).fast({0, 0, 98, 40}).ops()},
        {"linear ignores display_range",
         with(linh,
              [](MeterLook& l) {
                  // On the decibel scale these limits would move both the bar and the marker. Here
                  // 0.5 must still light 45 columns and 0.25 must still mark column 23.
                  l.low = -100;
                  l.high = 20;
              }),
         {{0.5, 0.25, 100}},
         horizontal_bg()
             .gradient({2, 20}, cold, {47, 20}, lower(0.5), {0, 0, 45, 40})
             .solid(lower(0.25), {23, 0, 1, 40})
             .ops()},

        // Linear scale, vertical.
        {"linear vertical 0.5 and held 0.25",
         linv,
         {{0.5, 0.25, 100}},
         vertical_bg()
             .gradient({10, 55}, lower(0.5), {10, 100}, cold, {0, 55, 20, 45})
             .solid(lower(0.25), {0, 77, 20, 1})
             .ops()},
        {"linear vertical 0.000001: below the silence floor, nothing",
         linv,
         {{0.000001, 0.000001, 100}},
         vertical_bg().ops()},
        {"linear vertical held full scale",
         linv,
         {{0, 1.0, 100}},
         vertical_bg().solid(overload, {0, 0, 20, 9}).ops()},
        {"linear vertical held full scale without clip area: nothing",
         look(1, 0, 2),
         {{0, 1.0, 100}},
         Expect().source(bg).fast({0, 1, 20, 99}).ops()},
    };
}

// Each case gets a box of its own, so no state passes from one row to the next. A mismatch is
// recorded and the loop goes on, while a box that can't be made ends the whole test.
TEST(Painters, DrawExactlyTheseCalls) {
    for (const PaintCase& c : cases()) {
        SCOPED_TRACE(c.what);
        MeterBox box(c.look);
        // Must come before the record is touched: ok() covers both a missing box and too few
        // channel records for the levels written below.
        ASSERT_TRUE(box.ok());
        if (c.raw_clip_size >= 0) {
            box.meter()->clip_size = static_cast<uint8_t>(c.raw_clip_size);
        }
        for (size_t j = 0; j < c.channels.size(); ++j) {
            const Level& l = c.channels[j];
            box.channel(static_cast<int>(j), l.amplitude, l.peak, l.hold_samples);
        }
        // The painting is a temporary that lives until the end of this statement, long enough for
        // the comparison, whose result holds only text.
        EXPECT_TRUE(same_ops(box.paint().ops, c.expected));
    }
}

// Three widths around the limit: too many channels for the box, two that shrink to one, and three
// that just fit.
TEST(Painters, DrawOnlyChannelsAtLeastThreePixelsThick) {
    // 8 channels across 20 pixels: 20/8 and 20/7 are too thin, 6 are drawn.
    MeterLook l = look(0, 0, 1);
    l.channels = 8;
    // The box still holds eight channel records, as ok() checks; the limit applies to drawing
    // only.
    MeterBox box(l);
    ASSERT_TRUE(box.ok());
    for (int j = 0; j < 8; ++j) {
        // Every channel is loud and has a held peak, so a seventh band would add calls and fail
        // the comparison.
        box.channel(j, 2.0, 2.0, 100);
    }
    const double thickness = 20.0 / 6;
    Expect e;
    // Extended clip size: 15 rows of clip area, a gap row at 15, then 84 rows from 16 to 100.
    e.source(bg).fast({0, 0, 20, 15}).fast({0, 16, 20, 84});
    for (int j = 0; j < 6; ++j) {
        const double x = j * thickness;
        // Only the rectangles move with the channel. The ramps stay at x = 2.5 in the clip area
        // and x = 10, the middle of the box, in the bar area. Each bar is 3.33 - 1 = 2.33 wide,
        // and the twelve gradients are numbered 0 to 11 across all channels.
        e.gradient({2.5, 0}, upper(1), {2.5, 15}, hot, {x, 0, thickness - 1, 15})
            .gradient({10, 16}, warm, {10, 100}, cold, {x, 16, thickness - 1, 84})
            .solid(upper(1), {x, 0, thickness - 1, 1});
    }
    EXPECT_TRUE(same_ops(box.paint().ops, e.ops()));

    // Two channels across 5 pixels: only channel 0, over the whole width.
    MeterLook narrow = look(0, 0);
    // 5 / 2 = 2.5 is below the limit of 3, so one channel remains, and with it the gap disappears:
    // its bar is 5 wide, not 4.
    narrow.width = 5;
    narrow.channels = 2;
    MeterBox two(narrow);
    ASSERT_TRUE(two.ok());
    two.channel(0, 2.0);
    // As loud as channel 0, so that drawing it by mistake would show up as extra calls.
    two.channel(1, 2.0);
    EXPECT_TRUE(
        same_ops(two.paint().ops, Expect()
                                      .source(bg)
                                      .fast({0, 0, 5, 9})
                                      .fast({0, 10, 5, 90})
                                      .gradient({2.5, 0}, upper(1), {2.5, 9}, hot, {0, 0, 5, 9})
                                      .gradient({2.5, 10}, warm, {2.5, 100}, cold, {0, 10, 5, 90})
                                      .ops()));

    // Three channels across exactly 9 pixels: all three, bars 2 wide.
    MeterLook nine = look(1, 0);
    // 9 / 3 is exactly 3, which still passes; taking off the gap of 1 leaves bars 2 wide at x = 0,
    // 3 and 6.
    nine.width = 9;
    nine.channels = 3;
    MeterBox three(nine);
    ASSERT_TRUE(three.ok());
    Expect e3;
    e3.source(bg).fast({0, 0, 9, 9}).fast({0, 10, 9, 90});
    for (int j = 0; j < 3; ++j) {
        three.channel(j, 0.5);
        // Linear 0.5 lights the lower 45 of 90 rows, from 55 down to 100. The ramp runs along x =
        // 4.5, the middle of the box, for all three bars.
        e3.gradient({4.5, 55}, lower(0.5), {4.5, 100}, cold, {3.0 * j, 55, 2, 45});
    }
    EXPECT_TRUE(same_ops(three.paint().ops, e3.ops()));
}

TEST(PaintEntry, NoModeAppliedDrawsNothing) {
    load_class_once();
    const minihost::Dictionary saved{{"patching_rect",
                                      {minihost::float_atom(0), minihost::float_atom(0),
                                       minihost::float_atom(100), minihost::float_atom(40)}}};
    std::string error;
    // The other tests pass true here. With false the record keeps 255 as its mode, which is
    // neither 0 (decibel) nor 1 (linear).
    auto box = minihost::Box::create("zell.meter~", &saved, false, error);
    ASSERT_NE(box, nullptr) << error;
    auto* x = static_cast<meter_object*>(box->instance());
    // Pins the starting point, so that an empty painting below can be put down to the mode.
    ASSERT_EQ(x->mode, 255);
    x->channels[0].amplitude = 0.5;
    // Not even the background is drawn, although the level of 0.5 would give a bar on either
    // scale.
    EXPECT_TRUE(box->paint(minihost::View::patching).ops.empty());
}

// The box has one rectangle for each view, and the layout must come from the one named in the
// call. No level is set, so only the background calls are expected, and they alone show which size
// was used.
TEST(PaintEntry, LaysOutForTheViewBeingPainted) {
    MeterBox box(look(0, 1));
    ASSERT_TRUE(box.ok());
    box.box().resize(minihost::View::presentation, 50, 20);
    // Read back instead of assuming 50 x 20, so the expected calls follow the size the box really
    // has.
    const pvk_rect presentation = box.box().rect(minihost::View::presentation);
    // With the patching width of 100 in both views the test could not tell which one was used.
    ASSERT_NE(presentation.width, 100);
    const minihost::Painting p = box.paint(minihost::View::presentation);
    EXPECT_EQ(p.rect.width, presentation.width);
    EXPECT_EQ(p.rect.height, presentation.height);
    // The same rule as in the layout functions: a width of 50 would give a right edge of 49, a bar
    // area 39 long and a clip area from 40 to 49.
    const double right_edge = std::trunc(presentation.width - 1);
    EXPECT_TRUE(same_ops(p.ops, Expect()
                                    .source(bg)
                                    .fast({0, 0, right_edge - 10, presentation.height})
                                    .fast({right_edge - 9, 0, 9, presentation.height})
                                    .ops()));
}

TEST(PaintEntry, EveryPaintDrawsTheWholeMeterAfresh) {
    // Gradients are numbered from 0 in each painting; nothing carries over.
    MeterLook l = look(0, 0);
    l.channels = 2;
    MeterBox box(l);
    ASSERT_TRUE(box.ok());
    box.channel(0, 2.0, 2.0, 100);
    box.channel(1, 0.1, 0.5, 100);
    const minihost::Painting first = box.paint();
    // Guards against comparing two nearly empty paintings. The background takes 3 calls, channel 0
    // two gradients and a marker (17), and channel 1 one gradient and a marker (10), 30 in all.
    ASSERT_GT(first.ops.size(), 20u);
    // Equal pattern numbers are part of the match, so a counter running on from the first painting
    // would fail here.
    EXPECT_TRUE(same_ops(box.paint().ops, first.ops));
}

// The loop over both modes and both orientations reaches all four painters.
TEST(PaintEntry, VerticalPaintersStoreTheirLayoutFieldsHorizontalOnesDoNot) {
    for (int mode : {0, 1}) {
        MeterLook l = look(mode, 0, 1);
        // The fraction shows that the stored bottom is the truncated height, 100, and not 100.9.
        l.height = 100.9;
        MeterBox vertical(l);
        ASSERT_TRUE(vertical.ok());
        // Painted only for what it leaves in the record; the calls themselves are not looked at.
        vertical.paint();
        const meter_object* v = vertical.meter();
        EXPECT_EQ(v->clip_area_top, 0);
        EXPECT_EQ(v->clip_area_bottom, 15);
        EXPECT_EQ(v->bar_area_top, 16);
        EXPECT_EQ(v->bar_area_bottom, 100);

        MeterBox horizontal(look(mode, 1));
        ASSERT_TRUE(horizontal.ok());
        meter_object* h = horizontal.meter();
        // -7 is a value no layout of this box gives, so finding it again after the paint shows
        // that the fields were not written.
        h->bar_area_top = h->bar_area_bottom = h->clip_area_top = h->clip_area_bottom = -7;
        horizontal.paint();
        EXPECT_EQ(h->bar_area_top, -7);
        EXPECT_EQ(h->clip_area_bottom, -7);
    }
}

// Only the attribute changes between making the box and painting it, so a colour kept from
// creation would show up in the marker.
TEST(ZoneColors, FollowAChangedAttributeAtTheNextPaintAlphaIncluded) {
    MeterBox box(look(0, 1));
    ASSERT_TRUE(box.ok());
    // Half of the 89 columns is 44.5, rounded up to 45, the marker's column.
    const double peak = std::pow(10.0, -35.0 / 20);  // -35 dB: halfway, t = 0.5
    // No amplitude, so the marker is the only thing drawn over the background.
    box.channel(0, 0, peak, 100);
    // Alpha differs from cold's 1.0, so the blend must carry it along: halfway gives {0.1, 0.575,
    // 0.625, 0.75}.
    const pvk_rgba translucent_warm{0.2, 0.4, 1.0, 0.5};
    std::string error;
    ASSERT_TRUE(box.box().set_attr("warmcolor", color_atoms(translucent_warm), error)) << error;
    const minihost::Painting p = box.paint();
    // The fraction is worked out again from the amplitude instead of written as 0.5, because the
    // way through pow and log10 may not return exactly -35.
    EXPECT_TRUE(same_ops(
        p.ops,
        horizontal_bg().solid(mix(cold, translucent_warm, t_of(db(peak))), {45, 0, 1, 40}).ops()));
}

}  // namespace
