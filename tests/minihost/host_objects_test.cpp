// The host's table of objects: each pointer it handed out is known with its
// kind, and a host entry given a pointer of the wrong kind, an unknown one
// or null refuses the call, naming it and why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "box_fixture.hpp"

namespace box_test {
namespace {

// The problems the host reports while this lives.
class ProblemLog {
public:
    // The sink holds a pointer to this object through the captured this, so the log must stay at
    // one address while it is installed; that is why copying is deleted below. Each problem
    // becomes one line of the form "call: reason", the same form the expected refusals are written
    // in.
    ProblemLog() {
        minihost::set_problem_sink(
            [this](const minihost::HostProblem& p) { lines_.push_back(p.call + ": " + p.reason); });
    }
    // An empty sink replaces the lambda. Left in place, it would push into lines_ after the log is
    // gone, the next time the host reports a problem.
    ~ProblemLog() { minihost::set_problem_sink({}); }
    ProblemLog(const ProblemLog&) = delete;
    ProblemLog& operator=(const ProblemLog&) = delete;

    // Hands over the lines and leaves the list empty, so each call answers just what was reported
    // since the previous one.
    std::vector<std::string> take() { return std::exchange(lines_, {}); }

private:
    std::vector<std::string> lines_;
};

void ignore_tick(void*) {}

class HostObjects : public ::testing::Test {
protected:
    // The box comes first because the clock is created with its record as the owner. If the box
    // cannot be made, the fatal assertion leaves before probe_ is read from it.
    void SetUp() override {
        prepare_host();
        box_ = make_box(probe_class_name, &saved_);
        ASSERT_NE(box_, nullptr);
        probe_ = static_cast<ProbeRecord*>(box_->instance());
        clock_ = clock_new(probe_, reinterpret_cast<pvk_method>(&ignore_tick));
        attribute_ = attr_offset_new("kind_probe", gensym("long"), 0, nullptr, nullptr, 0);
        block_ = sysmem_newptr(16);
    }
    // Runs before the members are destroyed, so box_ normally still lives here.
    // EachPointerIsKnownWithItsKind resets the box itself, and then the clock is freed after its
    // owner.
    void TearDown() override {
        freeobject(reinterpret_cast<pvk_object*>(clock_));
        freeobject(attribute_);
        sysmem_freeptr(block_);
    }

    // Declared before box_: members are destroyed in reverse order, so the dictionary outlives the
    // box that was made from its address.
    const minihost::Dictionary saved_;
    std::unique_ptr<minihost::Box> box_;
    ProbeRecord* probe_ = nullptr;
    pvk_clock* clock_ = nullptr;
    pvk_object* attribute_ = nullptr;
    void* block_ = nullptr;
    // Its address is a valid one in this process that the host never handed out, which makes it
    // the "unknown" pointer of both tests.
    int not_the_hosts_ = 0;
};

TEST_F(HostObjects, EachPointerIsKnownWithItsKind) {
    const auto* cls = static_cast<const pvk_object*>(box_->instance())->object_class;
    struct Case {
        const char* what;
        const void* pointer;
        const char* kind;  // null: the host knows no such object
    };
    // The marker case shows that the lookup matches the exact start of an object: an address
    // within a known record is as unknown as a foreign one.
    const Case cases[] = {
        {"box", probe_, "box"},
        {"class", cls, "class"},
        {"outlet", probe_->outlets[0], "outlet"},
        {"clock", clock_, "clock"},
        {"attribute", attribute_, "attribute"},
        {"memory block", block_, "memory block"},
        {"inside a box, not its start", &probe_->marker, nullptr},
        {"unknown", &not_the_hosts_, nullptr},
        {"null", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* kind = minihost::host_object_kind(c.pointer);
        if (c.kind == nullptr) {
            // The kind is streamed only when the expectation fails, and then it is not null, so no
            // null string is printed.
            EXPECT_EQ(kind, nullptr) << kind;
        } else {
            ASSERT_NE(kind, nullptr);
            EXPECT_STREQ(kind, c.kind);
        }
    }
    // A record freed is forgotten.
    void* record = probe_;
    // The address was copied beforehand and is only looked up afterwards, never read through. From
    // here on probe_ points to a freed record.
    box_.reset();
    EXPECT_EQ(minihost::host_object_kind(record), nullptr);
}

TEST_F(HostObjects, EntriesRefuseAPointerOfAnotherKindUnknownOrNull) {
    ProblemLog problems;
    EventLog events;
    pvk_rgba rgba{};
    pvk_size size{};
    // A clock passed off as a box. The host has to check the kind before it reads any field
    // through this pointer, since the memory behind it is not laid out as a box.
    auto* as_box = reinterpret_cast<pvk_signal_box*>(clock_);
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string refusal;
    };
    // The calls capture the fixture and the locals above by reference and run later, in the loop.
    // A refused call must also leave its argument alone: attribute_ goes to sysmem_freeptr here,
    // yet TearDown still frees it through freeobject.
    const std::vector<Case> cases = {
        {"clock as box", [&] { jbox_redraw(as_box); }, "jbox_redraw: a clock where a box belongs"},
        {"box as clock", [&] { clock_unset(reinterpret_cast<pvk_clock*>(probe_)); },
         "clock_unset: a box where a clock belongs"},
        {"outlet as instance",
         [&] {
             EXPECT_EQ(object_attr_getjrgba(probe_->outlets[1], gensym("x"), &rgba),
                       PVK_ERR_INVALID_PTR);
         },
         "object_attr_getjrgba: an outlet where an instance belongs"},
        {"attribute as block", [&] { sysmem_freeptr(attribute_); },
         "sysmem_freeptr: an attribute where a block of the host allocator belongs"},
        {"block as outlet", [&] { outlet_int(static_cast<pvk_outlet*>(block_), 1); },
         "outlet_int: a memory block where an outlet belongs"},
        {"unknown clock", [&] { clock_delay(reinterpret_cast<pvk_clock*>(&not_the_hosts_), 1); },
         "clock_delay: unknown pointer where a clock belongs"},
        {"null box",
         [&] { EXPECT_EQ(jbox_get_patching_size(nullptr, &size), PVK_ERR_INVALID_PTR); },
         "jbox_get_patching_size: null pointer where a box belongs"},
        {"unknown attribute",
         [&] { EXPECT_EQ(object_attr_touch(probe_, gensym("no_such")), PVK_ERR_NOT_FOUND); },
         "object_attr_touch: unknown attribute \"no_such\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        // Comparing the whole list demands exactly one report per call: silence fails, and so does
        // a second line. Taking the lines also empties the log for the next case.
        EXPECT_EQ(problems.take(), std::vector<std::string>{c.refusal});
    }
    // A refusal has no side effect the event log can see, so the refused redraw and the refused
    // outlet_int leave nothing in it.
    EXPECT_TRUE(events.take().empty());
    // The same entries with the right kinds refuse nothing.
    jbox_redraw(&probe_->box);
    clock_unset(clock_);
    outlet_int(probe_->outlets[1], 1);
    EXPECT_EQ(jbox_get_patching_size(&probe_->box, &size), PVK_ERR_NONE);
    EXPECT_EQ(problems.take(), std::vector<std::string>{});
    // The log was emptied just above, so these two events come from the four accepted calls alone.
    EXPECT_EQ(events.take().size(), 2u);
}

}  // namespace
}  // namespace box_test
