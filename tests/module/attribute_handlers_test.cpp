// The attribute setters, box sizing and the host's queries, through the host
// as the inspector and the patcher use them.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "meter_box.h"

namespace {

using meter_test::floats;
using meter_test::get;
using meter_test::longs;
using meter_test::make_box;
using meter_test::record_of;
using meter_test::set;
using minihost::View;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The cases imply a low end held in -116 to -12 and a high end held in 3 to 32: -200 becomes -116,
// and 1 becomes 3. NaN falls to the lower limit of its end.
TEST(DisplayRange, EndsAreHeldWithinTheirRanges) {
    struct Case {
        minihost::Atoms value;
        std::vector<double> held;
    };
    const Case cases[] = {
        {floats({-200, 100}), {-116, 32}},  {floats({-5, 1}), {-12, 3}},
        {floats({-60, 10}), {-60, 10}},     {floats({nan, nan}), {-116, 3}},
        {floats({-40}), {-116, 3}},  // one number: the range stays
        {floats({-50, 12, 99}), {-50, 12}},
    };
    // One box serves all cases, so their order matters: the single number -40 must leave the range
    // that the NaN case before it set, -116 to 3.
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        set(*box, "display_range", c.value);
        EXPECT_EQ(get(*box, "display_range"), c.held);
        // The value the host answers and the field in the record are both checked, so a getter
        // that corrects a wrongly stored value would not pass.
        EXPECT_EQ(record_of(*box).display_range[0], c.held[0]);
        EXPECT_EQ(record_of(*box).display_range[1], c.held[1]);
    }
}

// Out of range values are held to 0 or 1: 5 counts as 1 and -3 as 0. The swap depends on the held
// value changing, not on the setter being called.
TEST(Orientation, TurningTheBoxSwapsItsSizeInBothViews) {
    struct Case {
        int64_t value;
        uint8_t orientation;
        pvk_size patching, presentation;
    };
    // The views start at 5 x 100 and 8 x 60.
    const Case cases[] = {
        {5, 1, {100, 5}, {60, 8}},   // turned
        {1, 1, {100, 5}, {60, 8}},   // the same again: no swap
        {-3, 0, {5, 100}, {8, 60}},  // turned back
        {0, 0, {5, 100}, {8, 60}},
    };
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    box->resize(View::presentation, 8, 60);
    // The cases build on each other. Were the sizes swapped on every call, the second case would
    // turn 100 x 5 back to 5 x 100.
    for (const Case& c : cases) {
        set(*box, "orientation", longs({c.value}));
        EXPECT_EQ(record_of(*box).orientation, c.orientation) << c.value;
        const pvk_rect patching = box->rect(View::patching);
        const pvk_rect presentation = box->rect(View::presentation);
        EXPECT_EQ(patching.width, c.patching.width) << c.value;
        EXPECT_EQ(patching.height, c.patching.height) << c.value;
        EXPECT_EQ(presentation.width, c.presentation.width) << c.value;
        EXPECT_EQ(presentation.height, c.presentation.height) << c.value;
    }
}

// Sizes round up, except that a tiny excess is dropped: 20.3 becomes 21 but 20.00005 becomes 20.
// The limits turn with the orientation: upright, the width is held in 1 to 500 and the height in
// 30 to 2048; turned, the two ranges change places.
TEST(BoxSize, EveryProposedSizeIsRoundedAndLimited) {
    struct Case {
        int64_t orientation;
        pvk_size proposal, held;
    };
    const Case cases[] = {
        {0, {0.5, 10}, {1, 30}},         {0, {1000, 5000}, {500, 2048}},
        {0, {20.00005, 100}, {20, 100}}, {0, {20.3, 64.5}, {21, 65}},
        {1, {10, 10}, {30, 10}},         {1, {3000, 600}, {2048, 500}},
        {1, {20.00005, 0.2}, {30, 1}},
    };
    for (const Case& c : cases) {
        // A fresh box for each case, with a different position in each view, so a resize that
        // moved the box or mixed up the views would show in x and y.
        auto box = make_box({{"orientation", longs({c.orientation})},
                             {"patching_rect", floats({12, 34, 50, 50})},
                             {"presentation_rect", floats({56, 78, 50, 50})}});
        ASSERT_NE(box, nullptr);
        for (View view : {View::patching, View::presentation}) {
            const pvk_rect before = box->rect(view);
            const pvk_rect r = box->resize(view, c.proposal.width, c.proposal.height);
            EXPECT_EQ(r.width, c.held.width) << c.proposal.width << " x " << c.proposal.height;
            EXPECT_EQ(r.height, c.held.height) << c.proposal.width << " x " << c.proposal.height;
            EXPECT_EQ(r.x, before.x);
            EXPECT_EQ(r.y, before.y);
        }
        // Neither resize may leave in_oksize set once it is over.
        EXPECT_EQ(record_of(*box).in_oksize, 0);
    }
}

// The mode is kept in a uint8_t, and the expected values match its wrap: 257 is 256 + 1 and gives
// 1. The value 2 is tried in both modes, to show that it keeps the current one rather than falling
// back to 0.
TEST(Mode, SwitchingSwapsTheClockAndTheAttributesInUse) {
    struct Case {
        int64_t value;
        uint8_t mode;
    };
    // From mode 0: 2 is ignored, 256 counts as 0 and 257 as 1.
    const Case cases[] = {{1, 1}, {2, 1}, {256, 0}, {2, 0}, {257, 1}, {0, 0}};
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        set(*box, "mode", longs({c.value}));
        const meter_object& x = record_of(*box);
        EXPECT_EQ(x.mode, c.mode) << c.value;
        // report_clock is a second pointer to one of the record's two clocks, so a switch has to
        // redirect it together with the mode.
        EXPECT_EQ(x.report_clock, c.mode == 0 ? x.db_clock : x.linear_clock) << c.value;
        // The attributes are disabled in opposition: display_range and threshold_db in mode 1,
        // threshold_linear in mode 0. An ignored value must leave these flags as they were too.
        EXPECT_EQ(box->attr_disabled("display_range"), c.mode == 1) << c.value;
        EXPECT_EQ(box->attr_disabled("threshold_db"), c.mode == 1) << c.value;
        EXPECT_EQ(box->attr_disabled("threshold_linear"), c.mode == 0) << c.value;
        EXPECT_EQ(box->assist(2, 0),
                  c.mode == 0 ? "(float) Amplitude (in dB)" : "(float) Amplitude (linear)")
            << c.value;
    }
}

TEST(Mode, ASwitchReschedulesOnlyWhileAudioRuns) {
    struct Case {
        const char* what;
        bool audio_on;
        int64_t value;
        // Time after the switch of the first report, or none.
        std::optional<double> report_after;
        const char* level;
    };
    const Case cases[] = {
        // The pending report of the old mode is dropped; the new clock runs
        // one interval after the switch.
        {"to linear with audio on", true, 1, 20.0, "float 0:0.10"},
        {"to linear with audio off", false, 1, std::nullopt, nullptr},
        // The same mode changes nothing: the pending report stays where it
        // was, 15 ms from the switch.
        {"the same mode with audio on", true, 0, 15.0, "float 0:-20.00"},
        {"the same mode with audio off", false, 0, 15.0, "float 0:-20.00"},
    };
    for (const Case& c : cases) {
        auto box = meter_test::reporting_box({0.5});
        ASSERT_NE(box, nullptr);
        // With a report due 20 ms after the start, 5 ms in leaves 15 ms to go. That gap is what
        // tells a kept report (15 ms) from a rescheduled one (20 ms).
        minihost::advance(5);
        // Changed after the report was scheduled, so the output shows that the level is read when
        // the clock fires. An amplitude of 0.1 is 20 * log10(0.1) = -20 dB, hence "-20.00" in one
        // mode and "0.10" in the other.
        record_of(*box).channels[0].amplitude = 0.1;
        if (!c.audio_on) {
            box->audio_off();
        }
        // Created after the setup, so events from making and starting the box stay out of the
        // list.
        meter_test::EventLog log;
        const double switched_at = minihost::now();
        set(*box, "mode", longs({c.value}));
        // Far longer than one interval, so an empty list means that no report is pending, not that
        // it is late.
        minihost::advance(1000);
        const auto events = log.take();
        const auto reports = meter_test::outlet_reports(events);
        // Without an expected report the level is null, so this case must end before the
        // comparisons below.
        if (!c.report_after) {
            EXPECT_TRUE(reports.empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(reports.empty()) << c.what;
        const auto lines = meter_test::describe(events);
        ASSERT_GE(lines.size(), 3u) << c.what;
        EXPECT_EQ(lines[2], c.level) << c.what;
        // The time is that of the very first event of any kind, so nothing else may have been
        // logged between the switch and the report.
        EXPECT_EQ(events.front().t, switched_at + *c.report_after) << c.what;
    }
}

// Kind 1 asks about inlets and kind 2 about outlets. An index past the last one, or another kind,
// gives no text at all rather than an empty one. A new box starts in mode 0, hence the dB wording.
TEST(HostQueries, AssistTextsOfTheInletAndOutlets) {
    struct Case {
        int64_t kind, index;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {1, 0, "(float/signal) Input to Meter"},
        {1, 1, std::nullopt},
        {2, 0, "(float) Amplitude (in dB)"},
        {2, 1, "(int) Channel for Amplitude Output"},
        {2, 2, std::nullopt},
        {0, 0, std::nullopt},
    };
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(box->assist(c.kind, c.index), c.text) << c.kind << "/" << c.index;
    }
}

// The exact comparisons hold because the colour stays in doubles all the way: 0.2 passed through a
// 32-bit float would no longer equal 0.2.
TEST(HostQueries, DrawParamsCarryNoBorderAndTheBackground) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    set(*box, "bgcolor", floats({0.2, 0.4, 0.6, 0.8}));
    const pvk_box_drawparams params = box->drawparams();
    EXPECT_EQ(params.border_size, 0.0f);
    EXPECT_EQ(params.background.red, 0.2);
    EXPECT_EQ(params.background.green, 0.4);
    EXPECT_EQ(params.background.blue, 0.6);
    EXPECT_EQ(params.background.alpha, 0.8);
}

}  // namespace
