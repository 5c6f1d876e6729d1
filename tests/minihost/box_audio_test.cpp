// Boxes in the audio chain and on their outlets: the chain set-up, perform
// calls of any length, outlet numbering, freed boxes, and the host allocator
// failing on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "box_fixture.hpp"

namespace box_test {
namespace {

using minihost::Box;
using minihost::Dictionary;

// Copies the int and float outlet events out in their order and drops the rest, such as redraws,
// so a test can compare reports without the painting mixed in. The result holds copies, so it
// stays valid when the argument is a temporary such as log.take().
std::vector<minihost::Event> outlet_events(const std::vector<minihost::Event>& events) {
    std::vector<minihost::Event> kept;
    for (const minihost::Event& e : events) {
        if (e.kind == minihost::Event::Kind::outlet_int ||
            e.kind == minihost::Event::Kind::outlet_float) {
            kept.push_back(e);
        }
    }
    return kept;
}

// Walks one box through its audio states in order. perform needs two things at once, a routine
// added by dsp and audio switched on; each refused call here lacks at least one of them.
TEST(BoxAudio, PerformRunsOnlyWithARoutineAndAudioOn) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    const std::vector<std::vector<double>> two = {{0.5, 0.1}, {0.25, 0.0}};
    EXPECT_FALSE(box->perform(two)) << "before any set-up";

    EXPECT_FALSE(box->dsp(2, 48000, 64, false)) << "nothing connected adds no routine";
    // dsp returned false just above, yet audio counts as on: the return value says whether a
    // routine was added, not whether the chain runs.
    EXPECT_TRUE(box->audio_on());
    EXPECT_FALSE(box->perform(two));

    EXPECT_TRUE(box->dsp(2, 48000, 64, true));
    EXPECT_EQ(sys_getsr(), 48000.0f);
    EXPECT_EQ(sys_getdspobjdspstate(static_cast<pvk_object*>(box->instance())), 1);
    EXPECT_TRUE(box->perform(two));

    // Switching audio off after a successful set-up must clear the state the module reads and stop
    // perform as well.
    box->audio_off();
    EXPECT_EQ(sys_getdspobjdspstate(static_cast<pvk_object*>(box->instance())), 0);
    EXPECT_FALSE(box->perform(two));
}

TEST(BoxAudio, PerformTakesAnyLengthIncludingZero) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->dsp(2, 44100, 64, true));
    // Two channels without samples, then no channels at all: both still reach the routine and
    // count as performed.
    EXPECT_TRUE(box->perform({{}, {}}));
    EXPECT_TRUE(box->perform({}));
    double left[3] = {0.5, -0.75, 0.25};
    double right[3] = {0.1, 0.2, 0.3};
    double* inputs[2] = {left, right};
    // The pointer form takes the frame count separately, so valid buffers can be combined with a
    // length of zero, which is accepted, unlike the negative length below.
    EXPECT_TRUE(box->perform(inputs, 2, 0));
    EXPECT_TRUE(box->perform(inputs, 2, 3));
    // What the host cannot hand on is refused, not passed to the routine.
    double* missing[2] = {left, nullptr};
    EXPECT_FALSE(box->perform(missing, 2, 3));
    EXPECT_FALSE(box->perform(nullptr, 2, 3));
    EXPECT_FALSE(box->perform(inputs, 2, -1));
}

TEST(BoxAudio, ChainSetUpAndPerformReportThroughTheOutlets) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    // The log starts after the box is made, so events from creation do not show up in the first
    // take().
    EventLog log;
    ASSERT_TRUE(box->dsp(2, 48000, 4, true));
    EXPECT_EQ(describe(log.take()), std::vector<std::string>{"redraw box"});
    ASSERT_TRUE(box->perform({{0.5, 0, 0, 0}, {0.25, 0, 0, 0}}));
    EXPECT_TRUE(log.take().empty()) << "perform only schedules";
    const double start = minihost::now();
    // Advancing by zero runs what is already due without moving the clock, which is why the events
    // below must carry the time read just before.
    minihost::advance(0);
    // Levels are peaks in decibels: a block peak of 0.5 gives 20*log10(0.5) = -6.02, and 0.25
    // gives -12.04. A mean over the four samples would come out lower.
    const std::vector<minihost::Event> events = log.take();
    // Channel numbers on the right outlet (1), levels on the left (0).
    EXPECT_EQ(describe(outlet_events(events)),
              (std::vector<std::string>{"int 1:0", "float 0:-6.02", "int 1:1", "float 0:-12.04"}));
    // Checks the unfiltered list, so a redraw made by the same tick must carry the same time as
    // the outlet values.
    for (const minihost::Event& e : events) {
        EXPECT_EQ(e.t, start);
    }
}

// Outlets are numbered from the left in the events, while creation runs from the right. With three
// outlets, the one made first sends 0 and appears as outlet 2, so the log reads 2:0, 1:1, 0:2.
TEST(BoxOutlets, TheFirstMadeIsTheRightmost) {
    const Dictionary saved;
    auto box = make_box(probe_class_name, &saved);
    ASSERT_NE(box, nullptr);
    EventLog log;
    std::string error;
    ASSERT_TRUE(box->send("int", {minihost::long_atom(1)}, error)) << error;
    // The probe sends each outlet's creation position, in creation order.
    EXPECT_EQ(describe(log.take()), (std::vector<std::string>{"int 2:0", "int 1:1", "int 0:2"}));
    // A null outlet and a pointer to something other than an outlet are both ignored and log
    // nothing.
    outlet_int(nullptr, 5);
    outlet_float(reinterpret_cast<pvk_outlet*>(box->instance()), 5);
    EXPECT_TRUE(log.take().empty());
}

TEST(BoxFree, AFreedBoxRunsNoTick) {
    const Dictionary saved;
    for (const char* class_name : {meter_class_name, probe_class_name}) {
        SCOPED_TRACE(class_name);
        auto box = make_box(class_name, &saved);
        ASSERT_NE(box, nullptr);
        EventLog log;
        // Empties the probe's tick list, so ticks left by earlier tests or by the previous pass
        // cannot be counted here.
        take_probe_ticks();
        if (std::string_view(class_name) == meter_class_name) {
            // The first perform after a set-up schedules the report at once.
            ASSERT_TRUE(box->dsp(1, 44100, 2, true));
            ASSERT_TRUE(box->perform({{0.5, 0.5}}));
        } else {
            // The probe's free routine leaves this clock to the host.
            std::string error;
            ASSERT_TRUE(box->send("schedule", {}, error)) << error;
        }
        // The address has to be fetched now, because reset() leaves no box to ask. Later it serves
        // just to show that the host no longer recognises it.
        void* record = box->instance();
        // Drops the events of the set-up, so the check after the advance covers both the freeing
        // itself and the time that follows.
        log.take();
        box.reset();
        // Goes far past the pending work: the meter's report was due at once and the probe's tick
        // after 10.
        minihost::advance(1000);
        EXPECT_TRUE(log.take().empty());
        EXPECT_TRUE(take_probe_ticks().empty());
        // The record is gone for every host entry.
        EXPECT_EQ(sys_getdspobjdspstate(static_cast<pvk_object*>(record)), 0);
        pvk_size size{};
        EXPECT_EQ(jbox_get_patching_size(static_cast<pvk_signal_box*>(record), &size),
                  PVK_ERR_INVALID_PTR);
    }
}

// Counterpart of the freed-box test: it shows that "schedule" does lead to a tick, so an empty
// list there means the tick was dropped with the box.
TEST(BoxFree, ALiveProbeTicksAtItsDueTime) {
    const Dictionary saved;
    auto box = make_box(probe_class_name, &saved);
    ASSERT_NE(box, nullptr);
    take_probe_ticks();
    std::string error;
    ASSERT_TRUE(box->send("schedule", {}, error)) << error;
    const double due = minihost::now() + 10;
    // Overshoots the due time by 5 on purpose. The tick must see the time it was due, not the end
    // of the advance, and must run once.
    minihost::advance(15);
    const std::vector<ProbeTick> ticks = take_probe_ticks();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].owner, box->instance());
    EXPECT_EQ(ticks[0].now, due);
}

// The failure setting belongs to the host and outlives a test. Resetting it in the destructor also
// covers a test that leaves early through a failed ASSERT; -1 turns failing off.
class HostAllocator : public ::testing::Test {
protected:
    ~HostAllocator() override { minihost::fail_host_allocations_after(-1); }
};

TEST_F(HostAllocator, FailsOnDemandAndKeepsTheOldBlock) {
    const int64_t calls = minihost::host_allocation_count();
    auto* block = static_cast<char*>(sysmem_newptr(8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcdefg", 8);
    // Lets one more allocation succeed and fails those after it: the resize to 64 works, then the
    // resize to 128 and the new block are refused.
    minihost::fail_host_allocations_after(1);
    void* grown = sysmem_resizeptr(block, 64);
    ASSERT_NE(grown, nullptr);
    // A successful resize may move the block, so the old pointer must not be used from here on.
    block = static_cast<char*>(grown);
    EXPECT_STREQ(block, "abcdefg");
    EXPECT_EQ(sysmem_resizeptr(block, 128), nullptr);
    EXPECT_EQ(sysmem_newptr(8), nullptr);
    EXPECT_STREQ(block, "abcdefg") << "a failed resize leaves the block as it was";
    minihost::fail_host_allocations_after(-1);
    void* again = sysmem_newptr(8);
    EXPECT_NE(again, nullptr);
    // Refused calls count too: newptr, resize to 64, failed resize, failed newptr and the last
    // newptr make 5.
    EXPECT_EQ(minihost::host_allocation_count(), calls + 5);
    sysmem_freeptr(again);
    sysmem_freeptr(block);
    // An address that did not come from the host allocator: resizing it yields null and freeing it
    // does nothing.
    int not_a_block = 0;
    EXPECT_EQ(sysmem_resizeptr(&not_a_block, 8), nullptr);
    sysmem_freeptr(&not_a_block);
}

TEST_F(HostAllocator, AMeterWithoutItsChannelRecordIsNotMade) {
    prepare_host();
    EventLog log;
    // Zero makes the very next host allocation fail. It is set after prepare_host, so the
    // preparation is not affected.
    minihost::fail_host_allocations_after(0);
    const Dictionary saved;
    std::string error;
    EXPECT_EQ(Box::create(meter_class_name, &saved, true, error), nullptr);
    EXPECT_FALSE(error.empty());
    minihost::advance(100);
    EXPECT_TRUE(log.take().empty()) << "the half-made box left nothing scheduled";
}

TEST_F(HostAllocator, AFailedChannelResizeKeepsTheBoxWorking) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    // Set after the box exists, so creation got its memory and the failure hits the growth to
    // eight channels.
    minihost::fail_host_allocations_after(0);
    ASSERT_TRUE(box->dsp(8, 44100, 2, true));
    // All eight channels carry signal, so the single channel in the report comes from the kept
    // record and not from silent inputs.
    std::vector<std::vector<double>> eight(8, std::vector<double>{0.5, 0.5});
    EXPECT_TRUE(box->perform(eight));
    EventLog log;
    minihost::advance(0);
    // The meter kept its single record: one channel reported.
    EXPECT_EQ(describe(outlet_events(log.take())),
              (std::vector<std::string>{"int 1:0", "float 0:-6.02"}));
}

}  // namespace
}  // namespace box_test
