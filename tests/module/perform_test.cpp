// The perform routine as the host calls it: ballistics, hold and its
// expiry, non-finite samples, and the one report kick per set-up.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "meter_box.h"

namespace {

using meter_test::describe;
using meter_test::longs;
using meter_test::make_box;
using meter_test::perform_levels;
using meter_test::record_of;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The rate makes a full hold 44100 samples. Null is passed on when creation fails, so callers
// assert before using the box. Tests may perform fewer samples than the 64 announced here.
std::unique_ptr<minihost::Box> audio_box(int64_t channels) {
    auto box = make_box();
    if (box != nullptr) {
        EXPECT_TRUE(box->dsp(channels, 44100.0, 64, true));
    }
    return box;
}

// The level of a vector is its largest magnitude, so -0.5 counts as 0.5. A silent vector then
// gives 0.5 * 0.95 = 0.475. The hold drops by the samples actually performed, 44100 - 4 = 44096,
// and the vector that sets a new peak takes nothing from it.
TEST(Perform, APeakRisesAtOnceAndFallsByFivePercentPerVector) {
    auto box = audio_box(1);
    ASSERT_NE(box, nullptr);
    const meter_channel& c = record_of(*box).channels[0];
    ASSERT_TRUE(box->perform({{0.1, -0.5, 0.3, 0.0}}));
    EXPECT_EQ(c.amplitude, 0.5);
    EXPECT_EQ(c.peak, 0.5);
    EXPECT_EQ(c.hold_samples, 44100);
    ASSERT_TRUE(box->perform({{0.0, 0.0, 0.0, 0.0}}));
    EXPECT_DOUBLE_EQ(c.amplitude, 0.475);
    EXPECT_EQ(c.peak, 0.5);
    EXPECT_EQ(c.hold_samples, 44096);
}

TEST(Perform, TheHeldPeakStepsDownToTheLevelOnceASecond) {
    auto box = audio_box(1);
    ASSERT_NE(box, nullptr);
    const meter_channel& c = record_of(*box).channels[0];
    perform_levels(*box, {0.5});
    // 44100 samples of hold last 689 vectors of 64 and run out in the 690th.
    for (int vector = 1; vector <= 2 * 690; ++vector) {
        perform_levels(*box, {0.1});
        const bool steps_down = vector % 690 == 0;
        if (steps_down) {
            EXPECT_EQ(c.peak, c.amplitude) << vector;
            EXPECT_EQ(c.hold_samples, 44100) << vector;
        } else if (vector < 690) {
            EXPECT_EQ(c.peak, 0.5) << vector;
        } else {
            // In the second hold the peak is the level reached at vector 690, which falls toward
            // 0.1 from above and so is still slightly greater.
            EXPECT_GT(c.peak, 0.1) << vector;
            EXPECT_GE(c.peak, c.amplitude) << vector;
        }
        if (vector == 689) {
            EXPECT_EQ(c.hold_samples, 4);
        }
    }
}

// After 690 silent vectors the level is 0.5 * 0.95^690, around 2e-16. The peak takes that value as
// the hold ends, and vector 691 sets amplitude, peak and hold to 0 together.
TEST(Perform, AChannelFallingSilentIsClearedAndNeverGoesNegative) {
    auto box = audio_box(1);
    ASSERT_NE(box, nullptr);
    const meter_channel& c = record_of(*box).channels[0];
    perform_levels(*box, {0.5});
    int cleared_at = 0;
    // The bound ends the loop if the channel is never cleared; cleared_at then stays 0 and the
    // final check fails.
    for (int vector = 1; vector <= 3000 && cleared_at == 0; ++vector) {
        perform_levels(*box, {0.0});
        ASSERT_GE(c.amplitude, 0.0) << vector;
        if (c.amplitude == 0.0 && c.peak == 0.0 && c.hold_samples == 0) {
            cleared_at = vector;
        }
    }
    // The peak steps down to the decayed level at the end of the hold, and
    // that level is below the floor: the next vector clears the channel.
    EXPECT_EQ(cleared_at, 691);
}

// A silent vector that finds the hold at 0 starts it at 44100, and the next one clears it again.
// hold_samples is therefore not steady during silence, and its value depends on how many vectors
// have run.
TEST(Perform, DigitalSilenceAlternatesTheHoldAndShowsNothing) {
    auto box = audio_box(1);
    ASSERT_NE(box, nullptr);
    const meter_channel& c = record_of(*box).channels[0];
    for (int vector = 0; vector < 6; ++vector) {
        perform_levels(*box, {0.0});
        EXPECT_EQ(c.amplitude, 0.0);
        EXPECT_EQ(c.peak, 0.0);
        EXPECT_EQ(c.hold_samples, vector % 2 == 0 ? 44100 : 0) << vector;
    }
}

// An infinite sample of either sign raises the level by a bounded 50, so 0.5 becomes 50.5 instead
// of infinity. With nothing but not-a-number samples the level falls further than in silence:
// 0.425 is what a 5 percent move from 0.5 toward -1 gives, against 0.475 toward 0.
TEST(Perform, NonFiniteSamples) {
    struct Case {
        const char* what;
        double before;  // level of a first vector
        std::vector<double> samples;
        double amplitude;
    };
    const Case cases[] = {
        {"infinity rises by exactly 50", 0.0, {0.1, inf}, 50.0},
        {"minus infinity too", 0.5, {-inf}, 50.5},
        {"not-a-number is passed over", 0.0, {nan, 0.3, nan}, 0.3},
        {"only not-a-number: the maximum stays at its start", 0.5, {nan, nan}, 0.425},
    };
    for (const Case& c : cases) {
        auto box = audio_box(1);
        ASSERT_NE(box, nullptr);
        perform_levels(*box, {c.before});
        ASSERT_TRUE(box->perform({c.samples})) << c.what;
        EXPECT_DOUBLE_EQ(record_of(*box).channels[0].amplitude, c.amplitude) << c.what;
    }
}

TEST(Perform, EachVectorUpdatesOnlyItsOwnRecord) {
    auto box = audio_box(8);
    ASSERT_NE(box, nullptr);
    // The zeros at channels 1 and 4 sit between louder neighbours, so a level written to the wrong
    // record would be noticed.
    const std::vector<double> levels = {0.1, 0.0, 0.3, 0.4, 0.0, 0.6, 0.7, 0.8};
    perform_levels(*box, levels);
    const meter_object& x = record_of(*box);
    ASSERT_EQ(x.channel_count, 8);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(x.channels[k].amplitude, levels[static_cast<size_t>(k)]) << k;
        EXPECT_EQ(x.channels[k].peak, levels[static_cast<size_t>(k)]) << k;
    }
}

TEST(Perform, OnlyTheFirstCallAfterASetUpSchedulesTheReportClock) {
    auto box = audio_box(1);
    ASSERT_NE(box, nullptr);
    meter_test::EventLog log;
    // No report before the first perform call.
    minihost::advance(100);
    EXPECT_TRUE(log.take().empty());

    perform_levels(*box, {0.5});
    EXPECT_EQ(record_of(*box).kick_pending, 0);
    const double kicked_at = minihost::now();
    // The kick is due at once, so advancing by 0 is enough to run it. The report is in decibels:
    // 20 * log10(0.5) is -6.02.
    minihost::advance(0);
    auto events = log.take();
    EXPECT_EQ(describe(events),
              (std::vector<std::string>{"touch level", "int 1:0", "float 0:-6.02", "redraw box"}));
    for (const minihost::Event& e : events) {
        EXPECT_EQ(e.t, kicked_at);
    }

    // Later calls leave the report clock on its interval.
    perform_levels(*box, {0.9});
    // If the second perform call had kicked the clock again, its report would appear within these
    // 19 ms instead of at 20.
    minihost::advance(19);
    EXPECT_TRUE(log.take().empty());
    minihost::advance(1);
    events = log.take();
    // One report is required before events.front() is read, which needs a list that is not empty.
    ASSERT_EQ(meter_test::outlet_reports(events).size(), 1u);
    EXPECT_EQ(events.front().t, kicked_at + 20);

    // A set-up without a signal disarms the kick; one with a signal arms it.
    EXPECT_FALSE(box->dsp(0, 44100.0, 64, false));
    EXPECT_EQ(record_of(*box).kick_pending, 0);
    EXPECT_TRUE(box->dsp(1, 44100.0, 64, true));
    EXPECT_EQ(record_of(*box).kick_pending, 1);
}

// The two modes write an amplitude of 0 differently, -999.00 in decibels and 0.00 in linear, so
// the text shows which clock was started.
TEST(Perform, TheKickStartsTheClockOfTheCurrentModeEvenWithoutInputs) {
    struct Case {
        int64_t mode;
        std::vector<std::string> first_report;
    };
    const Case cases[] = {
        {0, {"touch level", "int 1:0", "float 0:-999.00", "redraw box"}},
        {1, {"touch level", "int 1:0", "float 0:0.00", "redraw box"}},
    };
    for (const Case& c : cases) {
        auto box = make_box({{"mode", longs({c.mode})}});
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->dsp(1, 44100.0, 64, true));
        // A level to report against: the kicked tick finds it changed.
        record_of(*box).channels[0].reported_amplitude = 0.5;
        meter_test::EventLog log;
        // No inputs and a count of 0: there is nothing to measure, but the call still uses up the
        // kick.
        ASSERT_TRUE(box->perform(nullptr, 0, 64));
        EXPECT_EQ(record_of(*box).kick_pending, 0);
        minihost::advance(0);
        EXPECT_EQ(describe(log.take()), c.first_report) << c.mode;
    }
}

}  // namespace
