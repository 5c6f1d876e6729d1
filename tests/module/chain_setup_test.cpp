// Audio-chain set-up: the channel array follows the inlet's channels, the
// perform routine is added only with a signal, and every set-up with a
// signal kicks one report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meter_box.h"

namespace {

using meter_test::make_box;
using meter_test::perform_levels;
using meter_test::record_of;
using Kind = minihost::Event::Kind;

// Every record holds something that a clearing would remove.
void fill_records(meter_object& x) {
    for (int32_t k = 0; k < x.channel_count; ++k) {
        x.channels[k] = meter_channel{0.5, 0.75, 1000, 0.25, 0.5};
    }
    x.level = 0.5;
}

bool all_cleared(const meter_object& x) {
    for (int32_t k = 0; k < x.channel_count; ++k) {
        const meter_channel& c = x.channels[k];
        if (c.amplitude != 0.0 || c.peak != 0.0 || c.hold_samples != 0 ||
            c.reported_amplitude != 0.0 || c.reported_peak != 0.0) {
            return false;
        }
    }
    return true;
}

TEST(ChainSetup, RecordsFollowTheChannelsArrivingAtTheInlet) {
    struct Case {
        const char* what;
        int64_t before;  // channels of a first set-up with a signal
        int64_t answer;  // what the chain answers next
        bool connected;  // whether that next set-up has a signal
        int32_t count;   // records afterwards
        bool cleared;    // levels, level and reported values gone
        bool redraw;
    };
    const Case cases[] = {
        {"same count keeps everything", 2, 2, true, 2, false, false},
        {"1 to 8", 1, 8, true, 8, true, true},
        {"8 to 3", 8, 3, true, 3, true, true},
        {"no signal, count 1 already", 1, 1, false, 1, true, true},
        {"no signal after 4 channels", 4, 4, false, 1, true, true},
        {"no signal whatever the answer", 2, 6, false, 1, true, true},
        {"an answer of 0 with a signal gives one record", 4, 0, true, 1, true, true},
        {"a negative answer gives one record", 3, -2, true, 1, true, true},
        {"an answer of 0 at one record keeps it", 1, 0, true, 1, false, false},
    };
    for (const Case& c : cases) {
        auto box = make_box();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->dsp(c.before, 44100.0, 64, true)) << c.what;
        meter_object& x = record_of(*box);
        fill_records(x);
        meter_test::EventLog log;
        EXPECT_EQ(box->dsp(c.answer, 44100.0, 64, c.connected), c.connected) << c.what;
        const auto events = log.take();
        EXPECT_EQ(x.channel_count, c.count) << c.what;
        EXPECT_EQ(all_cleared(x), c.cleared) << c.what;
        EXPECT_EQ(x.level, c.cleared ? 0.0 : 0.5) << c.what;
        if (!c.cleared) {
            EXPECT_EQ(x.channels[0].hold_samples, 1000) << c.what;
            EXPECT_EQ(x.channels[0].reported_amplitude, 0.25) << c.what;
        }
        EXPECT_EQ(meter_test::count_kind(events, Kind::redraw_box), c.redraw ? 1 : 0) << c.what;
        EXPECT_EQ(x.dsp_running, c.connected ? 1 : 0) << c.what;
        EXPECT_EQ(x.kick_pending, c.connected ? 1 : 0) << c.what;
    }
}

TEST(ChainSetup, ASetUpWithTheSameCountStillKicksAReportAtOnce) {
    auto box = meter_test::reporting_box({0.5});
    ASSERT_NE(box, nullptr);
    // The report clock now ticks every 20 ms; a new set-up brings the next
    // report forward to the first perform call.
    minihost::advance(5);
    ASSERT_TRUE(box->dsp(1, 44100.0, 64, true));
    meter_test::EventLog log;
    // A rise, taken at once and far beyond the threshold.
    perform_levels(*box, {0.9});
    const double kicked_at = minihost::now();
    minihost::advance(0);
    const auto events = log.take();
    ASSERT_FALSE(events.empty());
    for (const minihost::Event& e : events) {
        EXPECT_EQ(e.t, kicked_at);
    }
    EXPECT_EQ(meter_test::outlet_reports(events).size(), 1u);
}

TEST(ChainSetup, HoldsLastOneSecondAtTheRateOfTheLatestSetUpWithASignal) {
    struct Case {
        double rate;
        int32_t hold;
    };
    const Case cases[] = {{48000.0, 48000}, {22050.75, 22050}, {96000.0, 96000}};
    for (const Case& c : cases) {
        auto box = make_box();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->dsp(1, c.rate, 64, true));
        perform_levels(*box, {0.5});
        meter_object& x = record_of(*box);
        EXPECT_EQ(x.samplerate, c.rate);
        EXPECT_EQ(x.channels[0].hold_samples, c.hold) << c.rate;
        // A set-up without a signal leaves the rate alone.
        EXPECT_FALSE(box->dsp(0, 11025.0, 64, false));
        EXPECT_EQ(x.samplerate, c.rate);
    }
}

TEST(ChainSetup, StoppingAudioWithoutASetUpFreezesTheRecords) {
    auto box = meter_test::reporting_box({0.5, 0.25});
    ASSERT_NE(box, nullptr);
    box->audio_off();
    const meter_object& x = record_of(*box);
    EXPECT_EQ(x.dsp_running, 1);
    EXPECT_FALSE(box->perform(meter_test::constant_vectors({0.0, 0.0})));
    EXPECT_EQ(x.channel_count, 2);
    EXPECT_EQ(x.channels[0].amplitude, 0.5);
    EXPECT_EQ(x.channels[1].amplitude, 0.25);
}

TEST(ChainSetup, ARefusedAllocationKeepsTheBlockAndItsCount) {
    // Only growing past the block allocates: fewer channels use the same
    // block, so a refusing allocator does not matter then.
    struct Case {
        const char* what;
        int64_t before;
        int64_t answer;
        bool connected;
        int32_t count_after;
    };
    const Case cases[] = {
        {"growing with a signal", 2, 8, true, 2},
        {"shrinking with a signal", 6, 3, true, 3},
        {"no signal", 3, 3, false, 1},
        {"no signal at one record", 1, 1, false, 1},
    };
    for (const Case& c : cases) {
        auto box = make_box();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->dsp(c.before, 44100.0, 64, true));
        meter_object& x = record_of(*box);
        fill_records(x);
        const meter_channel* block = x.channels;
        minihost::fail_host_allocations_after(0);
        box->dsp(c.answer, 44100.0, 64, c.connected);
        minihost::fail_host_allocations_after(-1);
        EXPECT_EQ(x.channels, block) << c.what;
        EXPECT_EQ(x.channel_count, c.count_after) << c.what;
        // The set-up still starts from cleared records.
        EXPECT_TRUE(all_cleared(x)) << c.what;
        EXPECT_EQ(x.level, 0.0) << c.what;
        EXPECT_EQ(x.dsp_running, c.connected ? 1 : 0) << c.what;
        if (c.connected) {
            // More input vectors than records: only the records are measured.
            const std::vector<double> levels(static_cast<size_t>(c.answer), 0.5);
            perform_levels(*box, levels);
            for (int32_t k = 0; k < x.channel_count; ++k) {
                const double measured = k < c.answer ? 0.5 : 0.0;
                EXPECT_EQ(x.channels[k].amplitude, measured) << c.what << " channel " << k;
            }
        }
    }
}

TEST(ChainSetup, AReplacedBlockStaysReadableUntilTheBoxIsFreed) {
    // A paint or tick that read the block before a set-up may still be
    // reading it: growing takes a new block and keeps the old one, and the
    // count a reader sees never runs past the block it sees.
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->dsp(2, 44100.0, 64, true));
    meter_object& x = record_of(*box);
    meter_channel* first = x.channels;
    fill_records(x);
    ASSERT_TRUE(box->dsp(64, 44100.0, 64, true));
    EXPECT_NE(x.channels, first);
    EXPECT_GE(x.channel_capacity, 64);
    // The old block is still the host's, with its records as they were (the
    // sanitizer build sees a read of a freed block).
    EXPECT_EQ(first[1].amplitude, 0.5);
    meter_channel* grown = x.channels;
    fill_records(x);
    ASSERT_TRUE(box->dsp(1, 44100.0, 64, true));
    EXPECT_EQ(x.channel_count, 1);
    ASSERT_TRUE(box->dsp(64, 44100.0, 64, true));
    // Back within the block: no new block, and the records are cleared.
    EXPECT_EQ(x.channels, grown);
    EXPECT_TRUE(all_cleared(x));
}

}  // namespace
