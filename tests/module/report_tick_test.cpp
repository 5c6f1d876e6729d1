// The report clocks: what a tick sends for the records it finds, in which
// order, with how many redraws, and when it stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/levels.h"
#include "meter_box.h"

namespace {

using meter_test::describe;
using meter_test::floats;
using meter_test::longs;
using meter_test::perform_levels;
using meter_test::record_of;
using meter_test::reporting_box;
using Lines = std::vector<std::string>;

// Passing this as the saved attributes puts the box in linear mode; the tests that pass an empty
// dictionary instead get levels in decibels.
const minihost::Dictionary linear_mode = {{"mode", longs({1})}};

// The events of the next tick of the report clock, which runs every 20 ms.
std::vector<minihost::Event> next_tick(meter_test::EventLog& log) {
    // One step of 20 ms runs one tick at that interval. Taking the events also empties the log, so
    // a later call returns just what came after this one.
    minihost::advance(20);
    return log.take();
}

// One tick seen from both sides: the record and threshold it starts from, then the events and the
// record it must leave. The hold value in `after` is there to fill the struct and is not compared.
struct RecordCase {
    const char* what;
    meter_channel record;  // amplitude, peak, hold, reported amplitude, reported peak
    double threshold;
    Lines events;
    meter_channel after;
};

// Runs each case on a fresh one-channel box, so nothing reported in one case can affect the next.
// The record is written directly instead of being reached through audio, which lets a case pair a
// current level with any last reported one.
void run_record_cases(const minihost::Dictionary& saved, const char* threshold_attr,
                      const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
        auto box = reporting_box({0.5}, saved);
        ASSERT_NE(box, nullptr);
        meter_test::set(*box, threshold_attr, floats({c.threshold}));
        // A reference to the box's live record: the assignment below changes what the tick will
        // read, and the checks after the tick see what it wrote.
        meter_object& x = record_of(*box);
        x.channels[0] = c.record;
        meter_test::EventLog log;
        EXPECT_EQ(describe(next_tick(log)), c.events) << c.what;
        const meter_channel& after = x.channels[0];
        EXPECT_DOUBLE_EQ(after.amplitude, c.after.amplitude) << c.what;
        EXPECT_DOUBLE_EQ(after.peak, c.after.peak) << c.what;
        EXPECT_DOUBLE_EQ(after.reported_amplitude, c.after.reported_amplitude) << c.what;
        EXPECT_DOUBLE_EQ(after.reported_peak, c.after.reported_peak) << c.what;
    }
}

// A tick compares the current values with the last reported ones, not with those of the previous
// tick. A level 0.8 dB away stays unreported at a threshold of 1 dB and leaves the reported value
// at -20 dB, so small moves in one direction add up until they pass the threshold. A report brings
// both reported fields up to date together.
TEST(DecibelTick, ReportsAChannelThatMovedBeyondTheThreshold) {
    const double at_20 = db_to_amplitude(-20.0);
    const double at_20_8 = db_to_amplitude(-20.8);
    const double at_21_2 = db_to_amplitude(-21.2);
    // About -106 dB, low enough to count as silence without being zero.
    const double low = 0.000005;
    const Lines reported_21_2 = {"touch level", "int 1:0", "float 0:-21.20", "redraw box"};
    // At threshold 0, a factor of 1.001 is a move of about 0.009 dB, which is enough to send -6.01
    // where 0.5 itself would read -6.02. In the last two cases the small amplitude stays in the
    // record as it is; silence changes the number sent, not the stored level. Since 0.0 and
    // 0.000005 both count as silence, going from one to the other reports nothing.
    const std::vector<RecordCase> cases = {
        {"0.8 dB is not enough",
         {at_20_8, 0.5, 100, at_20, 0.5},
         1.0,
         {},
         {at_20_8, 0.5, 100, at_20, 0.5}},
        {"1.2 dB is",
         {at_21_2, 0.5, 100, at_20, 0.5},
         1.0,
         reported_21_2,
         {at_21_2, 0.5, 100, at_21_2, 0.5}},
        {"the peak alone moved: the unchanged level is sent",
         {at_20, 0.5, 100, at_20, 0.25},
         1.0,
         {"touch level", "int 1:0", "float 0:-20.00", "redraw box"},
         {at_20, 0.5, 100, at_20, 0.5}},
        {"threshold 0: a small move counts",
         {0.5 * 1.001, 0.5, 100, 0.5, 0.5},
         0.0,
         {"touch level", "int 1:0", "float 0:-6.01", "redraw box"},
         {0.5 * 1.001, 0.5, 100, 0.5 * 1.001, 0.5}},
        {"threshold 0: no move, no report",
         {0.5, 0.5, 100, 0.5, 0.5},
         0.0,
         {},
         {0.5, 0.5, 100, 0.5, 0.5}},
        {"silence goes out as -999",
         {low, 0.5, 100, at_20, 0.5},
         1.0,
         {"touch level", "int 1:0", "float 0:-999.00", "redraw box"},
         {low, 0.5, 100, low, 0.5}},
        {"silence after silence is no change",
         {0.0, 0.5, 100, low, 0.5},
         1.0,
         {},
         {0.0, 0.5, 100, low, 0.5}},
    };
    run_record_cases({}, "threshold_db", cases);
}

// Linear mode differs from decibel mode in two ways: a peak that moves alone brings a redraw
// without a report, and a level below the floor is overwritten with 0 in the record itself, not
// just in what is sent.
TEST(LinearTick, ReportsMovesAndSetsASilentChannelToZero) {
    const double low = 0.000005;
    // The values 0.375, 0.25 and 0.125 are exact in binary, so their difference equals the
    // threshold with no rounding, and the case really tests equality.
    const std::vector<RecordCase> cases = {
        {"moved beyond the threshold",
         {0.4, 0.5, 100, 0.3, 0.5},
         0.01,
         {"touch level", "int 1:0", "float 0:0.40", "redraw box"},
         {0.4, 0.5, 100, 0.4, 0.5}},
        {"a move equal to the threshold is none",
         {0.375, 0.5, 100, 0.25, 0.5},
         0.125,
         {},
         {0.375, 0.5, 100, 0.25, 0.5}},
        {"the peak alone moved: a redraw, nothing sent",
         {0.3, 0.6, 100, 0.3, 0.3},
         0.01,
         {"redraw box"},
         {0.3, 0.6, 100, 0.3, 0.6}},
        {"below the floor: exactly 0 is sent",
         {low, 0.5, 100, 0.5, 0.5},
         0.01,
         {"touch level", "int 1:0", "float 0:0.00", "redraw box"},
         {0.0, 0.5, 100, 0.0, 0.5}},
        {"at the floor after 0 was sent: a redraw only",
         {0.0, 0.5, 100, 0.0, 0.5},
         0.01,
         {"redraw box"},
         {0.0, 0.5, 100, 0.0, 0.5}},
    };
    run_record_cases(linear_mode, "threshold_linear", cases);
}

TEST(LinearTick, ASilentChannelAsksForARedrawAtEveryTickAndSendsOnce) {
    auto box = reporting_box({0.5}, linear_mode);
    ASSERT_NE(box, nullptr);
    meter_test::EventLog log;
    perform_levels(*box, {0.0});
    // Written after the vector, which updates the same record. This puts the level below the floor
    // at once, whatever the vector of silence left there.
    record_of(*box).channels[0].amplitude = 0.000005;
    EXPECT_EQ(describe(next_tick(log)),
              (Lines{"touch level", "int 1:0", "float 0:0.00", "redraw box"}));
    // The attribute takes the 0 that was sent, not the 0.000005 the record held before the tick.
    EXPECT_EQ(record_of(*box).level, 0.0);
    // The first tick left both the level and the reported level at 0, so these ticks find nothing
    // new to send but still ask for a redraw.
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(describe(next_tick(log)), Lines{"redraw box"}) << tick;
    }
}

TEST(ReportTicks, ChannelsGoOutInOrderRightOutletFirstWithOneRedraw) {
    const std::vector<double> first(8, 0.5);
    // A rise is taken at once: each record holds its new level.
    const std::vector<double> louder = {0.6, 0.7, 0.8, 0.9, 1.1, 1.2, 1.3, 1.4};
    struct Case {
        const char* what;
        minihost::Dictionary saved;
        bool decibels;
    };
    const Case cases[] = {{"decibel", {}, true}, {"linear", linear_mode, false}};
    for (const Case& c : cases) {
        auto box = reporting_box(first, c.saved);
        ASSERT_NE(box, nullptr);
        meter_test::EventLog log;
        perform_levels(*box, louder);
        const auto events = next_tick(log);
        // The one redraw is asked for with the first report.
        Lines expected = {"touch level"};
        // Builds the expected order: channel 0's number, its level, the redraw, then the number
        // and level of channels 1 to 7. The levels have two decimals, as in the described events:
        // 0.6 becomes -4.44 in decibels and 0.60 in linear mode.
        for (size_t k = 0; k < louder.size(); ++k) {
            char line[48];
            std::snprintf(line, sizeof line, "float 0:%.2f",
                          c.decibels ? amplitude_to_db(louder[k]) : louder[k]);
            expected.push_back("int 1:" + std::to_string(k));
            expected.emplace_back(line);
            if (k == 0) {
                expected.emplace_back("redraw box");
            }
        }
        EXPECT_EQ(describe(events), expected) << c.what;
        // The level attribute holds channel 0's linear amplitude in both modes.
        EXPECT_EQ(record_of(*box).level, louder[0]) << c.what;
        std::vector<double> level = meter_test::get(*box, "level");
        EXPECT_EQ(level, std::vector<double>{louder[0]}) << c.what;
    }
}

// Channel 0 stays at 0.5 while channel 1 rises to 0.9, which is -0.92 dB. The redraw follows the
// first report sent, here that of channel 1, and no touch comes before it.
TEST(ReportTicks, LevelIsSetAndTouchedOnlyWhenChannelZeroIsReported) {
    auto box = reporting_box({0.5, 0.5});
    ASSERT_NE(box, nullptr);
    meter_test::EventLog log;
    perform_levels(*box, {0.5, 0.9});
    EXPECT_EQ(describe(next_tick(log)), (Lines{"int 1:1", "float 0:-0.92", "redraw box"}));
    EXPECT_EQ(record_of(*box).level, 0.5);
}

TEST(ReportTicks, ReportsStopWithAudioAndWithoutASignal) {
    struct Case {
        const char* what;
        bool new_setup;  // a set-up without a signal, not only audio off
        Lines next;
    };
    const Case cases[] = {
        {"audio off: one more report, then none",
         false,
         {"touch level", "int 1:0", "float 0:-20.00", "redraw box"}},
        {"no signal: nothing at all", true, {}},
    };
    for (const Case& c : cases) {
        auto box = reporting_box({0.5});
        ASSERT_NE(box, nullptr);
        if (c.new_setup) {
            // The last argument says that no signal is connected; the call answers false, and the
            // tick that was due sends nothing.
            EXPECT_FALSE(box->dsp(0, 44100.0, 64, false));
        } else {
            // Turning audio off leaves the tick already due in place. It still reports the level
            // written below, 0.1 or -20 dB, and is the last one.
            box->audio_off();
        }
        meter_test::EventLog log;
        record_of(*box).channels[0].amplitude = 0.1;
        EXPECT_EQ(describe(next_tick(log)), c.next) << c.what;
        // A fall from -20 to -40 dB would be reported if a tick still ran, and 1000 ms leaves room
        // for fifty of them.
        record_of(*box).channels[0].amplitude = 0.01;
        minihost::advance(1000);
        EXPECT_TRUE(log.take().empty()) << c.what;
    }
}

TEST(ReportTicks, ANewIntervalSpacesTheTicksFromTheOneAlreadyDue) {
    auto box = reporting_box({0.5});
    ASSERT_NE(box, nullptr);
    // Set while a tick is already waiting, so the old and the new interval both matter in the
    // steps below.
    meter_test::set(*box, "interval", longs({100}));
    meter_test::EventLog log;
    // The tick due 20 ms after the kick keeps its time.
    perform_levels(*box, {0.9});
    // Stopping 1 ms early and then taking the last step pins the tick to exactly 20 ms; the 99 and
    // 1 below do the same for 100 ms.
    minihost::advance(19);
    EXPECT_TRUE(log.take().empty());
    minihost::advance(1);
    EXPECT_EQ(meter_test::outlet_reports(log.take()).size(), 1u);
    // The next one waits the new interval.
    perform_levels(*box, {1.5});
    minihost::advance(99);
    EXPECT_TRUE(log.take().empty());
    minihost::advance(1);
    const auto reports = meter_test::outlet_reports(log.take());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].level, amplitude_to_db(1.5), 0.005);
}

TEST(ReportTicks, AnIntervalLeftUnsetAtCreationIsHeldAtItsLowestBound) {
    // An empty saved value never reaches the clip filter; a tick rescheduled
    // 0 ms later would run again at the same time without end.
    for (const bool defaults : {true, false}) {
        // The attribute is present but has no values. Both settings of `defaults` must end at the
        // same interval of 10 ms.
        const minihost::Dictionary saved = {{"interval", {}}};
        auto box = meter_test::make_box(saved, defaults);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(meter_test::get(*box, "interval"), std::vector<double>{10}) << defaults;
        ASSERT_TRUE(box->dsp(1, 44100.0, 64, true));
        meter_test::EventLog log;
        perform_levels(*box, {0.5});
        // Advancing by 0 runs what is due at the present time: the first vector after the set-up
        // gets its report without waiting an interval.
        minihost::advance(0);
        EXPECT_EQ(meter_test::outlet_reports(log.take()).size(), 1u) << defaults;
        perform_levels(*box, {0.9});
        // Nothing may come at 9 ms and one report must come at 10 ms, so the value read from the
        // attribute is also the spacing the clock uses.
        minihost::advance(9);
        EXPECT_TRUE(log.take().empty()) << defaults;
        minihost::advance(1);
        EXPECT_EQ(meter_test::outlet_reports(log.take()).size(), 1u) << defaults;
    }
}

}  // namespace
