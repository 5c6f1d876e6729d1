// The host's threads against a box whose chain is set up again and again:
// set-ups alternating 1 and 64 channels, perform, attribute sets and number
// messages on the main thread, while a paint thread paints both views and
// the scheduler thread runs the clocks. Under the thread sanitizer every
// reader of the channel block must see a block at least as long as the count
// it reads with; any report fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "minihost/minihost.hpp"
#include "support/event_log.hpp"

namespace {

using minihost::Box;
using minihost::View;
using Kind = minihost::Event::Kind;

std::unique_ptr<Box> meter_box() {
    std::string error;
    EXPECT_TRUE(minihost::load_module(ZELL_MODULE_PATH, error)) << error;
    const minihost::Dictionary saved = {{"patching_rect",
                                         {minihost::float_atom(0), minihost::float_atom(0),
                                          minihost::float_atom(120), minihost::float_atom(90)}}};
    auto box = Box::create("zell.meter~", &saved, true, error);
    EXPECT_NE(box, nullptr) << error;
    return box;
}

TEST(Threads, SetUpsOfChangingWidthWhilePaintAndTicksRead) {
    auto box = meter_box();
    ASSERT_NE(box, nullptr);
    test_support::EventLog log;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> paints{0}, steps{0};

    std::thread painter([&] {
        while (!stop.load()) {
            box->paint(paints.fetch_add(1) % 2 == 0 ? View::patching : View::presentation);
        }
    });
    std::thread scheduler([&] {
        while (!stop.load()) {
            minihost::advance(1.0);
            steps.fetch_add(1);
        }
    });

    std::string error;
    const int setups = 600;
    for (int i = 0; i < setups; ++i) {
        const int64_t channels = i % 2 == 0 ? 64 : 1;
        ASSERT_TRUE(box->dsp(channels, 44100, 64, true));
        std::vector<std::vector<double>> inputs(static_cast<size_t>(channels),
                                                std::vector<double>(64));
        for (size_t c = 0; c < inputs.size(); ++c) {
            for (size_t f = 0; f < 64; ++f) {
                inputs[c][f] = 0.9 * std::sin(0.1 * static_cast<double>(f + c + i));
            }
        }
        EXPECT_TRUE(box->perform(inputs));
        switch (i % 4) {
            case 0:
                box->set_attr("mode", {minihost::long_atom(i % 8 == 0 ? 1 : 0)}, error);
                break;
            case 1:
                box->set_attr("display_range",
                              {minihost::float_atom(-80.0 + i % 30), minihost::float_atom(6.0)},
                              error);
                break;
            case 2:
                box->send("float", {minihost::float_atom(0.001 * i)}, error);
                break;
            default:
                box->send("db", {minihost::float_atom(-0.05 * i)}, error);
                break;
        }
        // Let the other threads run between set-ups now and then.
        if (i % 16 == 0) {
            std::this_thread::yield();
        }
    }
    stop.store(true);
    painter.join();
    scheduler.join();
    EXPECT_GT(paints.load(), 0);
    EXPECT_GT(steps.load(), 0);

    // Afterwards the box is as sound as a fresh one: both given the same
    // settings and a level above anything measured before paint the same,
    // and report channels within the width only.
    auto fresh = meter_box();
    ASSERT_NE(fresh, nullptr);
    std::vector<std::vector<double>> full(64, std::vector<double>(64, 1.5));
    for (Box* b : {box.get(), fresh.get()}) {
        ASSERT_TRUE(b->set_attr("mode", {minihost::long_atom(1)}, error)) << error;
        ASSERT_TRUE(b->set_attr("display_range",
                                {minihost::float_atom(-70), minihost::float_atom(6)}, error))
            << error;
        ASSERT_TRUE(b->dsp(64, 44100, 64, true));
        ASSERT_TRUE(b->perform(full));
    }
    log.take();
    minihost::advance(2100);
    int reports = 0;
    for (const minihost::Event& e : log.take()) {
        if (e.kind == Kind::outlet_int) {
            ++reports;
            EXPECT_GE(e.int_value, 0);
            EXPECT_LT(e.int_value, 64);
        }
    }
    EXPECT_GT(reports, 0);
    const minihost::Painting stressed = box->paint(View::patching);
    const minihost::Painting unstressed = fresh->paint(View::patching);
    ASSERT_EQ(stressed.ops.size(), unstressed.ops.size());
    for (size_t i = 0; i < stressed.ops.size(); ++i) {
        EXPECT_EQ(stressed.ops[i].kind, unstressed.ops[i].kind) << "op " << i;
        EXPECT_EQ(stressed.ops[i].values, unstressed.ops[i].values) << "op " << i;
    }
}

}  // namespace
