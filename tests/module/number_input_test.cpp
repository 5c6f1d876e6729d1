// Levels sent as numbers: what channel 0 shows and sends, and how the hold
// release clock lets a held number go while no signal is connected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meter_box.h"

namespace {

using meter_test::describe;
using meter_test::floats;
using meter_test::longs;
using meter_test::make_box;
using meter_test::record_of;
using meter_test::send;
using Lines = std::vector<std::string>;

// One message and the state expected after it. The steps of a case run on the same box, so the
// peak carries over: 0.5 followed by 0.3 leaves amplitude 0.3 and peak 0.5.
struct Step {
    const char* message;
    minihost::Atoms args;
    double sent;
    double amplitude;
    double peak;
};

// Decibels become a factor of 10^(db/20): 6 gives about 1.995 and -69.9 about 0.00032. At -70 the
// formula would still give about 0.000316, but the expected value is exactly 0, so the cut
// includes -70 itself. A negative number is stored with its sign, and being lower than the held
// 1.5 it leaves the peak alone.
TEST(NumberInput, EachNumberIsShownOnChannelZeroAndSentAtOnce) {
    struct Case {
        const char* what;
        minihost::Dictionary saved;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a lower number within the hold keeps the peak",
         {},
         {{"float", floats({0.5}), 0.5, 0.5, 0.5}, {"float", floats({0.3}), 0.3, 0.3, 0.5}}},
        {"int 1 is float 1.0", {}, {{"int", longs({1}), 1.0, 1.0, 1.0}}},
        {"decibel mode still sends linear", {}, {{"float", floats({0.25}), 0.25, 0.25, 0.25}}},
        {"linear mode", {{"mode", longs({1})}}, {{"float", floats({0.25}), 0.25, 0.25, 0.25}}},
        {"values are not clamped",
         {},
         {{"float", floats({1.5}), 1.5, 1.5, 1.5}, {"float", floats({-0.5}), -0.5, -0.5, 1.5}}},
        {"db 0", {}, {{"db", floats({0}), 1.0, 1.0, 1.0}}},
        {"db 6",
         {},
         {{"db", floats({6}), 1.9952623149688795, 1.9952623149688795, 1.9952623149688795}}},
        {"db -69.9", {}, {{"db", floats({-69.9}), 0.00031988951, 0.00031988951, 0.00031988951}}},
        {"db -70 and below are silence",
         {},
         {{"db", floats({-70}), 0.0, 0.0, 0.0}, {"db", floats({-100}), 0.0, 0.0, 0.0}}},
    };
    for (const Case& c : cases) {
        auto box = make_box(c.saved);
        ASSERT_NE(box, nullptr);
        meter_test::EventLog log;
        for (const Step& s : c.steps) {
            send(*box, s.message, s.args);
            const auto events = log.take();
            // Taking the log after each step empties it, so the three events belong to one
            // message: channel, level, redraw. This has to be an ASSERT because the lines below
            // index the events.
            ASSERT_EQ(events.size(), 3u) << c.what;
            EXPECT_EQ(describe(events)[0], "int 1:0") << c.what;
            EXPECT_EQ(events[1].kind, minihost::Event::Kind::outlet_float) << c.what;
            EXPECT_EQ(events[1].outlet, 0) << c.what;
            // The raw value is compared because the text from describe keeps two decimals, which
            // would turn 0.00032 into 0.00.
            EXPECT_NEAR(events[1].float_value, s.sent, 1e-10) << c.what;
            EXPECT_EQ(describe(events)[2], "redraw box") << c.what;
            const meter_channel& ch = record_of(*box).channels[0];
            EXPECT_NEAR(ch.amplitude, s.amplitude, 1e-10) << c.what;
            EXPECT_NEAR(ch.peak, s.peak, 1e-10) << c.what;
        }
        // Message input leaves the report state alone.
        EXPECT_EQ(record_of(*box).level, 0.0) << c.what;
        EXPECT_EQ(record_of(*box).channels[0].reported_amplitude, 0.0) << c.what;
    }
}

// One second of hold is 44100 samples, and each 100 ms tick takes 4410 of them. After nine ticks
// 4410 are left, and the tenth reaches 0 and asks for a redraw. The release changes neither peak
// nor amplitude; it only allows the next number, even a lower one, to become the peak.
TEST(HoldRelease, AHeldNumberIsReleasedAtTheTenthTick) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    const meter_channel& c = record_of(*box).channels[0];
    send(*box, "float", floats({0.5}));
    // An ASSERT, since the countdown below is worked out for a rate of 44100.
    ASSERT_EQ(c.hold_samples, 44100);
    meter_test::EventLog log;
    for (int tick = 1; tick <= 9; ++tick) {
        minihost::advance(100);
        // A tick in which no hold ran out requests nothing.
        EXPECT_TRUE(log.take().empty()) << tick;
        EXPECT_EQ(c.hold_samples, 44100 - tick * 4410) << tick;
        EXPECT_EQ(c.peak, 0.5) << tick;
    }
    minihost::advance(100);
    EXPECT_EQ(describe(log.take()), Lines{"redraw box"});
    EXPECT_EQ(c.hold_samples, 0);
    EXPECT_EQ(c.peak, 0.5);
    EXPECT_EQ(c.amplitude, 0.5);
    // The clock stays idle until the next number.
    minihost::advance(2000);
    EXPECT_TRUE(log.take().empty());
    // A lower number after the hold ran out is a new peak.
    send(*box, "float", floats({0.3}));
    EXPECT_EQ(c.peak, 0.3);
    EXPECT_EQ(c.hold_samples, 44100);
}

// The second number must restart the clock as well as the sample count. Sent at 350 ms, it puts
// the ticks at 450, 550 and so on, with the tenth at 1350. A clock still ticking from the first
// number would tick at 400, 500 and so on, and release at 1300, inside the 950 ms that must stay
// quiet.
TEST(HoldRelease, EveryNewPeakStartsTheSecondAgain) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    const meter_channel& c = record_of(*box).channels[0];
    send(*box, "float", floats({0.2}));
    minihost::advance(350);
    send(*box, "float", floats({0.4}));
    meter_test::EventLog log;
    minihost::advance(950);
    EXPECT_TRUE(log.take().empty());
    EXPECT_GT(c.hold_samples, 0);
    minihost::advance(50);
    EXPECT_EQ(describe(log.take()), Lines{"redraw box"});
    EXPECT_EQ(c.hold_samples, 0);
}

// When the hold ends on a channel whose amplitude is 0, the peak is cleared too. A zero goes out
// only if a nonzero level was last reported, and only then is level reset. The box is in decibel
// mode, yet the zero is sent as linear 0.00, not as the -999.00 of a clocked report.
TEST(HoldRelease, ASilentNumberIsClearedAtTheReleaseAndSentOnlyIfReported) {
    struct Case {
        const char* what;
        double reported;  // reported_amplitude found at the release
        Lines release;
    };
    const Case cases[] = {
        {"the 0 was already sent", 0.0, {"redraw box"}},
        {"a reported level is taken back", 0.3, {"int 1:0", "float 0:0.00", "redraw box"}},
    };
    for (const Case& c : cases) {
        auto box = make_box();
        ASSERT_NE(box, nullptr);
        meter_object& x = record_of(*box);
        send(*box, "float", floats({0.5}));
        // Lower than the held 0.5, so the peak and its running hold stay, and the release falls
        // 1000 ms after the first number.
        send(*box, "float", floats({0.0}));
        EXPECT_EQ(x.channels[0].amplitude, 0.0) << c.what;
        EXPECT_EQ(x.channels[0].peak, 0.5) << c.what;
        // Planted in the record because numbers do not change the reported amplitude.
        x.channels[0].reported_amplitude = c.reported;
        // Nonzero in both cases, so the final check can tell a reset level from an untouched one.
        x.level = 0.3;
        meter_test::EventLog log;
        minihost::advance(1000);
        // No touch: the release sets `level` without notifying listeners.
        EXPECT_EQ(describe(log.take()), c.release) << c.what;
        EXPECT_EQ(x.channels[0].amplitude, 0.0) << c.what;
        EXPECT_EQ(x.channels[0].peak, 0.0) << c.what;
        EXPECT_EQ(x.channels[0].reported_amplitude, 0.0) << c.what;
        EXPECT_EQ(x.level, c.reported != 0.0 ? 0.0 : 0.3) << c.what;
    }
}

TEST(HoldRelease, WhileASignalIsConnectedTheHoldStays) {
    auto box = meter_test::reporting_box({0.5});
    ASSERT_NE(box, nullptr);
    // Audio stops but the signal stays connected, so no vector counts the hold down, and the
    // release clock must not do so either. In 3000 ms it could have used up three whole holds; the
    // count is still the full 44100.
    box->audio_off();
    send(*box, "float", floats({0.8}));
    minihost::advance(3000);
    const meter_channel& c = record_of(*box).channels[0];
    EXPECT_EQ(c.amplitude, 0.8);
    EXPECT_EQ(c.peak, 0.8);
    EXPECT_EQ(c.hold_samples, 44100);
}

TEST(NumberInput, AtASampleRateOfZeroEveryNumberIsANewPeak) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    // The first set-up stores the rate of 0. The second disconnects the signal, so that the
    // release clock may act, and leaves the stored rate as it was, which the ASSERT on samplerate
    // confirms.
    ASSERT_TRUE(box->dsp(1, 0.0, 64, true));
    EXPECT_FALSE(box->dsp(0, 44100.0, 64, false));
    const meter_channel& c = record_of(*box).channels[0];
    ASSERT_EQ(record_of(*box).samplerate, 0.0);
    meter_test::EventLog log;
    send(*box, "float", floats({0.5}));
    send(*box, "float", floats({0.3}));
    // One second at a rate of 0 is a hold of 0 samples, so 0.3 replaces 0.5 at once.
    EXPECT_EQ(c.peak, 0.3);
    EXPECT_EQ(c.hold_samples, 0);
    log.take();
    // The new peak armed the release clock, which finds the hold run out.
    minihost::advance(100);
    EXPECT_EQ(describe(log.take()), Lines{"redraw box"});
}

TEST(NumberInput, OnlyChannelZeroTakesNumbers) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->dsp(8, 44100.0, 64, true));
    // The levels are distinct and none is 0.9, so a number written to a wrong channel would show.
    // On fresh records the first vector takes each level over exactly, which allows the comparison
    // without a tolerance.
    const std::vector<double> levels = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    meter_test::perform_levels(*box, levels);
    send(*box, "float", floats({0.9}));
    const meter_object& x = record_of(*box);
    EXPECT_EQ(x.channels[0].amplitude, 0.9);
    for (int32_t k = 1; k < 8; ++k) {
        EXPECT_EQ(x.channels[k].amplitude, levels[static_cast<size_t>(k)]) << k;
    }
}

}  // namespace
