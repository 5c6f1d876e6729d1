// Creation and free of an instance: what a new record holds, what the saved
// dictionary restores, and that nothing of a freed or refused box lives on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "meter_box.h"

namespace {

using meter_test::floats;
using meter_test::longs;
using meter_test::make_box;
using meter_test::record_of;

// A null dictionary has to be refused before any channel record is requested. The host's count is
// compared with a value read just before, because it runs on across the tests of the process.
TEST(Lifecycle, NoDictionaryMakesNoInstanceAndAllocatesNothing) {
    const int64_t calls_before = minihost::host_allocation_count();
    std::string error;
    // make_box cannot serve here: it always passes the address of a dictionary, and it fails the
    // test when no box comes back.
    auto box = minihost::Box::create("zell.meter~", nullptr, true, error);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(minihost::host_allocation_count(), calls_before);
}

TEST(Lifecycle, ANewBoxIsIdleWithOneClearedChannelAndTheClockOfItsMode) {
    struct Case {
        const char* what;
        minihost::Dictionary saved;
        uint8_t mode;
    };
    const Case cases[] = {
        {"defaults", {}, 0},
        {"saved linear", {{"mode", longs({1})}}, 1},
    };
    for (const Case& c : cases) {
        auto box = make_box(c.saved);
        ASSERT_NE(box, nullptr) << c.what;
        const meter_object& x = record_of(*box);
        EXPECT_EQ(x.mode, c.mode) << c.what;
        // report_clock holds one of the two mode clocks rather than a third, so identity is
        // compared. The check means something only because the clocks are also shown to differ:
        // with db_clock equal to linear_clock, either mode would pass.
        EXPECT_EQ(x.report_clock, c.mode == 0 ? x.db_clock : x.linear_clock) << c.what;
        EXPECT_NE(x.db_clock, nullptr);
        EXPECT_NE(x.linear_clock, nullptr);
        EXPECT_NE(x.hold_clock, nullptr);
        EXPECT_NE(x.db_clock, x.linear_clock);
        EXPECT_EQ(x.channel_count, 1) << c.what;
        ASSERT_NE(x.channels, nullptr) << c.what;
        EXPECT_EQ(x.channels[0].amplitude, 0.0);
        EXPECT_EQ(x.channels[0].peak, 0.0);
        EXPECT_EQ(x.channels[0].hold_samples, 0);
        EXPECT_EQ(x.channels[0].reported_amplitude, 0.0);
        EXPECT_EQ(x.channels[0].reported_peak, 0.0);
        EXPECT_EQ(x.dsp_running, 0) << c.what;
        // The kick is armed from creation although dsp_running is still 0.
        EXPECT_EQ(x.kick_pending, 1) << c.what;
        EXPECT_EQ(x.level, 0.0) << c.what;
        EXPECT_EQ(x.in_oksize, 0) << c.what;
        // The expected rate is read from the host instead of written as a number, so a changed
        // host default does not break this check.
        EXPECT_EQ(x.samplerate, static_cast<double>(sys_getsr())) << c.what;
        // Messages at the left inlet reach the meter; it takes a
        // multichannel signal.
        EXPECT_EQ(x.box_header.first_inlet, &x) << c.what;
        EXPECT_NE(x.box_header.signal_flags & PVK_SIGNAL_FLAG_MULTICHANNEL, 0) << c.what;
    }
}

// With the class defaults left out, mode stays at 255, which is neither 0 (decibel) nor 1
// (linear). The report clock still points at a real clock in that state, but the text that depends
// on the mode is absent and painting yields no operations.
TEST(Lifecycle, WithoutAnAppliedModeNothingIsDrawnOrDescribed) {
    auto box = make_box({}, false);
    ASSERT_NE(box, nullptr);
    const meter_object& x = record_of(*box);
    EXPECT_EQ(x.mode, 255);
    EXPECT_EQ(x.report_clock, x.db_clock);
    EXPECT_EQ(box->assist(2, 0), std::nullopt);
    EXPECT_EQ(box->assist(2, 1), "(int) Channel for Amplitude Output");
    EXPECT_TRUE(box->paint(minihost::View::patching).ops.empty());
}

// Each rectangle has unequal sides that suit its orientation, so a swap during restore would show:
// the horizontal 100 by 5 would come back as 5 by 100. The last case leaves orientation out and
// expects 0 with the tall size kept.
TEST(Lifecycle, TheSavedOrientationAndSizeComeBackUnswapped) {
    struct Case {
        const char* what;
        minihost::Dictionary saved;
        uint8_t orientation;
        double width, height;
    };
    const Case cases[] = {
        {"saved horizontal",
         {{"orientation", longs({1})}, {"patching_rect", floats({10, 20, 100, 5})}},
         1,
         100,
         5},
        {"saved vertical",
         {{"orientation", longs({0})}, {"patching_rect", floats({10, 20, 5, 100})}},
         0,
         5,
         100},
        {"no orientation saved", {{"patching_rect", floats({0, 0, 7, 80})}}, 0, 7, 80},
    };
    for (const Case& c : cases) {
        auto box = make_box(c.saved);
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(record_of(*box).orientation, c.orientation) << c.what;
        // Only patching_rect is saved, yet the presentation view must report the same size.
        for (minihost::View view : {minihost::View::patching, minihost::View::presentation}) {
            const pvk_rect r = box->rect(view);
            EXPECT_EQ(r.width, c.width) << c.what;
            EXPECT_EQ(r.height, c.height) << c.what;
        }
    }
}

TEST(Lifecycle, AFreedBoxRunsNoTick) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->dsp(1, 44100.0, 64, true));
    // The kick schedules the report clock; a number arms the hold clock.
    meter_test::perform_levels(*box, {0.5});
    meter_test::send(*box, "float", floats({0.25}));
    // The log starts after the perform call and the number, so their own events stay out, but
    // before the free, so anything sent while freeing would be caught.
    meter_test::EventLog log;
    box.reset();
    // 5000 ms is well past both the 20 ms report interval and the 1000 ms hold, so a clock that
    // outlived the box would have fired by now.
    minihost::advance(5000);
    EXPECT_TRUE(log.take().empty());
}

TEST(Lifecycle, ARefusedChannelRecordMakesNoInstance) {
    const int64_t calls_before = minihost::host_allocation_count();
    // A limit of 0 makes the very next host allocation fail, and -1 lifts the limit. The setting
    // belongs to the host, not to a box, so it must be lifted before the second box is made below.
    minihost::fail_host_allocations_after(0);
    std::string error;
    // Empty but not null: creation gets past the refusal of a missing dictionary and reaches the
    // allocation that is meant to fail.
    const minihost::Dictionary saved;
    auto refused = minihost::Box::create("zell.meter~", &saved, true, error);
    minihost::fail_host_allocations_after(-1);
    EXPECT_EQ(refused, nullptr);
    // The one call for the first record, refused; nothing else was asked.
    EXPECT_EQ(minihost::host_allocation_count(), calls_before + 1);

    // The host allocator works again: the next box is whole.
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(record_of(*box).channel_count, 1);
    EXPECT_NE(record_of(*box).channels, nullptr);
}

}  // namespace
