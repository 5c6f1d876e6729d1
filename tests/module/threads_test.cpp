// The host's threads at once: perform on an audio thread, clock ticks on a
// scheduler thread, paint and attribute changes on a third. The module takes
// no locks; this runs clean under the sanitizers and leaves a working meter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "meter_box.h"

namespace {

using meter_test::floats;
using meter_test::longs;
using meter_test::record_of;
using Kind = minihost::Event::Kind;

TEST(Threads, PerformTicksPaintAndAttributesRunTogether) {
    auto box = meter_test::make_box({{"patching_rect", floats({0, 0, 40, 120})}});
    ASSERT_NE(box, nullptr);
    const int64_t channels = 2;
    const int64_t frames = 64;
    ASSERT_TRUE(box->dsp(channels, 44100.0, frames, true));
    meter_test::EventLog log;

    std::thread audio([&box] {
        std::vector<double> left(frames), right(frames);
        double* inputs[] = {left.data(), right.data()};
        for (int v = 0; v < 4000; ++v) {
            const double swell = 0.5 + 0.45 * std::sin(0.01 * v);
            for (int64_t f = 0; f < frames; ++f) {
                const double phase = 0.2 * static_cast<double>(v * frames + f);
                left[static_cast<size_t>(f)] = swell * std::sin(phase);
                right[static_cast<size_t>(f)] = (v / 300) % 2 == 0 ? 0.0 : swell;
            }
            box->perform(inputs, channels, frames);
        }
    });
    std::thread scheduler([] {
        for (int step = 0; step < 3000; ++step) {
            minihost::advance(1.0);
        }
    });
    std::thread painter([&box] {
        std::string error;
        for (int round = 0; round < 400; ++round) {
            box->paint(round % 2 == 0 ? minihost::View::patching : minihost::View::presentation);
            switch (round % 8) {
                case 1:
                    box->set_attr("mode", {minihost::long_atom(round % 16 == 1 ? 1 : 0)}, error);
                    break;
                case 3:
                    box->set_attr(
                        "display_range",
                        {minihost::float_atom(-60.0 - round % 20), minihost::float_atom(6.0)},
                        error);
                    break;
                case 5:
                    box->set_attr("threshold_db", {minihost::float_atom(0.1 * (round % 30))},
                                  error);
                    break;
                case 7:
                    box->set_attr("orientation", {minihost::long_atom((round / 8) % 2)}, error);
                    break;
                default:
                    box->set_attr("coldcolor",
                                  {minihost::float_atom(0.001 * round), minihost::float_atom(0.5),
                                   minihost::float_atom(0.5), minihost::float_atom(1.0)},
                                  error);
                    break;
            }
        }
    });
    audio.join();
    scheduler.join();
    painter.join();

    // However the threads interleaved, ticks run after the last vector, and
    // the first tick after a measured vector finds a level never reported: at
    // least one report went out. Only the ticks sent anything: every report is
    // a channel number through the right outlet followed by its level through
    // the left one.
    minihost::advance(1000);
    const auto events = log.take();
    EXPECT_FALSE(meter_test::outlet_reports(events).empty());
    const minihost::Event* pending_channel = nullptr;
    for (const minihost::Event& e : events) {
        if (e.kind == Kind::outlet_int) {
            EXPECT_EQ(pending_channel, nullptr);
            EXPECT_EQ(e.outlet, 1);
            EXPECT_TRUE(e.int_value == 0 || e.int_value == 1) << e.int_value;
            pending_channel = &e;
        } else if (e.kind == Kind::outlet_float) {
            ASSERT_NE(pending_channel, nullptr);
            EXPECT_EQ(e.outlet, 0);
            EXPECT_FALSE(std::isnan(e.float_value));
            EXPECT_LE(e.float_value, 1.0);
            pending_channel = nullptr;
        }
    }
    EXPECT_EQ(pending_channel, nullptr);

    // Afterwards the meter works as before.
    const meter_object& x = record_of(*box);
    EXPECT_EQ(x.channel_count, 2);
    meter_test::set(*box, "mode", longs({1}));
    meter_test::set(*box, "threshold_linear", floats({0.0}));
    // Above anything measured before, so both rise to it at once.
    meter_test::perform_levels(*box, {1.5, 2.5});
    minihost::advance(x.interval);
    const auto reports = meter_test::outlet_reports(log.take());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].channel, 0);
    EXPECT_EQ(reports[0].level, 1.5);
    EXPECT_EQ(reports[1].channel, 1);
    EXPECT_EQ(reports[1].level, 2.5);
}

}  // namespace
