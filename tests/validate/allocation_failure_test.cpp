// Every host allocation that creation, chain set-up and resize make fails in
// turn: after each, the box still paints and performs (or has no routine to
// perform), and once it is freed the host holds none of its memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"
#include "validate_checks.hpp"

namespace {

using minihost::Box;
using minihost::View;

const char* const meter_class = "zell.meter~";

class AllocationFailure : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(minihost::load_module(ZELL_MODULE_PATH, error)) << error;
    }
    void TearDown() override { minihost::fail_host_allocations_after(-1); }
};

std::unique_ptr<Box> new_box() {
    const minihost::Dictionary saved;
    std::string error;
    return Box::create(meter_class, &saved, true, error);
}

// Drawn inside the box with every pattern destroyed, as minihost validate
// checks a painting, and a bar drawn.
void expect_sound_painting(Box& box, const std::string& where) {
    for (const View view : {View::patching, View::presentation}) {
        const minihost::Painting p = box.paint(view);
        EXPECT_EQ(minihost::cli::painting_fault(p), "") << where;
        EXPECT_TRUE(std::any_of(p.ops.begin(), p.ops.end(), [](const minihost::GraphicsOp& op) {
            return op.kind == minihost::GraphicsOp::Kind::rectangle_fill_fast;
        })) << where;
    }
}

// The box after a failure: a chain set-up either adds a routine that then
// runs, or adds none; the box paints either way, its clocks tick, and it can
// be set up again once memory is back.
void expect_usable(Box& box, const std::string& where) {
    std::vector<std::vector<double>> inputs(2, std::vector<double>(64, 0.5));
    const bool routine = box.dsp(2, 44100, 64, true);
    EXPECT_EQ(box.perform(inputs), routine) << where;
    minihost::advance(100);
    expect_sound_painting(box, where);
}

struct Phase {
    const char* name;
    bool makes_box;  // the phase is the creation itself
    std::function<void(std::unique_ptr<Box>&)> run;
    int64_t at_least;  // allocations the phase is known to make
};

TEST_F(AllocationFailure, EveryAllocationOfCreationSetUpAndResizeFailsInTurn) {
    const Phase phases[] = {
        {"creation", true, [](std::unique_ptr<Box>& box) { box = new_box(); }, 1},
        {"set-up", false,
         [](std::unique_ptr<Box>& box) {
             box->dsp(1, 44100, 64, true);
             box->dsp(64, 48000, 4097, true);
             box->dsp(3, 96000, 3, true);
             // The channel block only grows: past 64 channels it takes a
             // second block.
             box->dsp(200, 44100, 1, true);
         },
         2},
        {"resize", false,
         [](std::unique_ptr<Box>& box) {
             box->resize(View::patching, 400, 30);
             box->resize(View::presentation, 12, 500);
         },
         0},
    };
    const int64_t baseline = minihost::host_live_allocations();
    for (const Phase& phase : phases) {
        int64_t failed_sites = 0;
        for (int64_t n = 0; n < 1000; ++n) {
            const std::string where =
                std::string(phase.name) + ", allocation " + std::to_string(n + 1) + " failing";
            std::unique_ptr<Box> box;
            if (!phase.makes_box) {
                box = new_box();
                ASSERT_NE(box, nullptr) << where;
            }
            const int64_t start = minihost::host_allocation_count();
            minihost::fail_host_allocations_after(n);
            phase.run(box);
            minihost::fail_host_allocations_after(-1);
            const bool one_failed = minihost::host_allocation_count() - start > n;

            // Creation may give no box when its memory fails; any box made
            // works.
            if (box != nullptr) {
                expect_usable(*box, where);
            } else {
                EXPECT_TRUE(phase.makes_box && one_failed) << where;
            }
            box.reset();
            EXPECT_EQ(minihost::host_live_allocations(), baseline) << where << " leaks";
            if (!one_failed) {
                break;
            }
            ++failed_sites;
        }
        EXPECT_GE(failed_sites, phase.at_least) << phase.name;
    }
}

// A set-up whose growth fails leaves the box performing only the channels it
// has records for (under the address sanitizer a count larger than its block
// shows at once); memory back, the next set-up grows it.
TEST_F(AllocationFailure, AFailedGrowthNeverLeavesMoreChannelsThanRecords) {
    auto box = new_box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->dsp(2, 44100, 64, true));
    std::vector<std::vector<double>> wide(64, std::vector<double>(64, 0.25));
    minihost::fail_host_allocations_after(0);
    const int64_t start = minihost::host_allocation_count();
    const bool routine = box->dsp(64, 44100, 64, true);
    minihost::fail_host_allocations_after(-1);
    ASSERT_GT(minihost::host_allocation_count(), start) << "the growth asked for no memory";
    EXPECT_EQ(box->perform(wide), routine);
    minihost::advance(100);
    expect_sound_painting(*box, "after a failed growth");

    ASSERT_TRUE(box->dsp(64, 44100, 64, true));
    EXPECT_TRUE(box->perform(wide));
    minihost::advance(100);
    expect_sound_painting(*box, "64 channels after a failed growth");
}

}  // namespace
