// Virtual time: ticks in due order, ties in scheduling order, ticks made
// inside the window run too, each tick sees now at its due time; clocks may
// be scheduled from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "minihost/minihost.hpp"

namespace {

// A clock owner that logs each tick with the now it saw, and may schedule
// another clock from inside its tick.
struct Owner {
    std::string name;
    std::vector<std::pair<std::string, double>>* log = nullptr;
    pvk_clock* clock = nullptr;
    pvk_clock* then_clock = nullptr;  // scheduled from the tick
    int64_t then_delay = 0;
};

void log_tick(Owner* o) {
    o->log->push_back({o->name, minihost::now()});
    if (o->then_clock != nullptr) {
        pvk_clock* next = o->then_clock;
        o->then_clock = nullptr;
        clock_delay(next, o->then_delay);
    }
}

class Clocks : public ::testing::Test {
protected:
    Owner& add(const std::string& name) {
        owners_.push_back(std::make_unique<Owner>());
        Owner& o = *owners_.back();
        o.name = name;
        o.log = &log_;
        o.clock = clock_new(&o, reinterpret_cast<pvk_method>(&log_tick));
        return o;
    }
    ~Clocks() override {
        for (auto& o : owners_) {
            freeobject(reinterpret_cast<pvk_object*>(o->clock));
        }
    }
    // Ticks as (name, time since the test began).
    std::vector<std::pair<std::string, double>> ticks() const {
        std::vector<std::pair<std::string, double>> relative;
        for (const auto& [name, t] : log_) {
            relative.push_back({name, t - start_});
        }
        return relative;
    }

    double start_ = minihost::now();
    std::vector<std::pair<std::string, double>> log_;
    std::vector<std::unique_ptr<Owner>> owners_;
};

using Ticks = std::vector<std::pair<std::string, double>>;

TEST_F(Clocks, RunInDueOrderWithTiesInSchedulingOrder) {
    Owner& a = add("a");
    Owner& b = add("b");
    Owner& c = add("c");
    Owner& d = add("d");
    clock_delay(b.clock, 10);
    clock_delay(a.clock, 10);
    clock_delay(c.clock, 5);
    clock_delay(d.clock, 30);  // outside the window
    minihost::advance(20);
    EXPECT_EQ(ticks(), (Ticks{{"c", 5}, {"b", 10}, {"a", 10}}));
    EXPECT_EQ(minihost::now() - start_, 20);
    minihost::advance(10);  // due time at the end of the window counts
    EXPECT_EQ(ticks(), (Ticks{{"c", 5}, {"b", 10}, {"a", 10}, {"d", 30}}));
}

TEST_F(Clocks, ADelayReplacesThePendingTickAndUnsetCancelsIt) {
    Owner& a = add("a");
    Owner& b = add("b");
    clock_delay(a.clock, 10);
    clock_delay(a.clock, 3);
    clock_delay(b.clock, 4);
    clock_unset(b.clock);
    clock_delay(a.clock, -5);  // a negative delay means now
    minihost::advance(20);
    EXPECT_EQ(ticks(), (Ticks{{"a", 0}}));
}

TEST_F(Clocks, TicksScheduledInsideTheWindowRun) {
    Owner& a = add("a");
    Owner& b = add("b");
    Owner& c = add("c");
    a.then_clock = b.clock;
    a.then_delay = 3;
    b.then_clock = c.clock;
    b.then_delay = 0;  // ties with nothing: runs at b's time
    clock_delay(a.clock, 4);
    minihost::advance(7);
    EXPECT_EQ(ticks(), (Ticks{{"a", 4}, {"b", 7}, {"c", 7}}));
}

TEST_F(Clocks, ScheduledFromAnotherThread) {
    Owner& a = add("a");
    std::thread audio([&] { clock_delay(a.clock, 5); });
    audio.join();
    minihost::advance(5);
    EXPECT_EQ(ticks(), (Ticks{{"a", 5}}));
}

TEST_F(Clocks, ScheduledFromAnotherThreadWhileTimeMoves) {
    Owner& a = add("a");
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 2000; ++i) {
            clock_delay(a.clock, 0);
        }
        done = true;
    });
    while (!done) {
        minihost::advance(1);
    }
    audio.join();
    minihost::advance(1);
    // At least the last scheduling ran; every tick saw a whole millisecond
    // that time passed through, in order.
    ASSERT_FALSE(log_.empty());
    double previous = -1;
    for (const auto& [name, t] : ticks()) {
        EXPECT_EQ(t, static_cast<double>(static_cast<int64_t>(t)));
        EXPECT_GE(t, previous);
        previous = t;
    }
}

TEST(Scheduler, TimeNeverGoesBack) {
    const double start = minihost::now();
    minihost::advance(-4);
    EXPECT_EQ(minihost::now(), start);
    minihost::advance_to(start - 1);
    EXPECT_EQ(minihost::now(), start);
    minihost::advance_to(start + 2.5);
    EXPECT_EQ(minihost::now(), start + 2.5);
}

TEST(Scheduler, BadClocksAreRefused) {
    int not_a_clock = 0;
    EXPECT_EQ(clock_new(&not_a_clock, nullptr), nullptr);
    // A real clock scheduled beside the bad calls is the only one that ticks.
    std::vector<std::pair<std::string, double>> log;
    Owner real{"real", &log};
    real.clock = clock_new(&real, reinterpret_cast<pvk_method>(&log_tick));
    ASSERT_NE(real.clock, nullptr);
    const double start = minihost::now();
    clock_delay(real.clock, 1);
    clock_delay(reinterpret_cast<pvk_clock*>(&not_a_clock), 1);
    clock_unset(reinterpret_cast<pvk_clock*>(&not_a_clock));
    clock_delay(nullptr, 1);
    minihost::advance(2);
    EXPECT_EQ(not_a_clock, 0) << "the host wrote into what is no clock";
    EXPECT_EQ(log, (Ticks{{"real", start + 1}}));
    freeobject(reinterpret_cast<pvk_object*>(real.clock));
}

// A clock whose tick reschedules itself with no delay: time never moves.
// It stops after `limit` ticks when one is given.
struct Repeater {
    pvk_clock* clock = nullptr;
    int ticks = 0;
    int limit = -1;
};

void repeat_tick(Repeater* r) {
    ++r->ticks;
    if (r->limit < 0 || r->ticks < r->limit) {
        clock_delay(r->clock, 0);
    }
}

TEST_F(Clocks, AClockThatKeepsTimeFromMovingIsCutAndTheRestOfTheWindowRuns) {
    std::vector<minihost::HostProblem> problems;
    minihost::set_problem_sink([&](const minihost::HostProblem& p) { problems.push_back(p); });
    Repeater r;
    r.clock = clock_new(&r, reinterpret_cast<pvk_method>(&repeat_tick));
    ASSERT_NE(r.clock, nullptr);
    Owner& later = add("later");
    clock_delay(r.clock, 2);
    clock_delay(later.clock, 5);

    EXPECT_FALSE(minihost::advance(10));
    EXPECT_EQ(r.ticks, minihost::most_ticks_at_one_time);
    EXPECT_EQ(ticks(), (Ticks{{"later", 5}}));
    EXPECT_EQ(minihost::now() - start_, 10);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, minihost::HostProblem::Kind::scheduler);
    EXPECT_EQ(problems[0].call, "advance");
    EXPECT_NE(problems[0].reason.find("more than 1000 ticks"), std::string::npos)
        << problems[0].reason;

    // Its pending tick was cancelled; scheduled again, it is cut again.
    EXPECT_TRUE(minihost::advance(10));
    EXPECT_EQ(r.ticks, minihost::most_ticks_at_one_time);
    clock_delay(r.clock, 1);
    EXPECT_FALSE(minihost::advance(10));
    EXPECT_EQ(r.ticks, 2 * minihost::most_ticks_at_one_time);
    EXPECT_EQ(problems.size(), 2u);
    minihost::set_problem_sink({});
    freeobject(reinterpret_cast<pvk_object*>(r.clock));
}

TEST(Scheduler, TicksUpToTheBoundAtOneTimeAreNoRunaway) {
    struct Case {
        int limit;
        bool moved;
        int ticks;
    };
    const int bound = minihost::most_ticks_at_one_time;
    for (const Case& c : {Case{bound, true, bound}, Case{bound + 1, false, bound}}) {
        SCOPED_TRACE(c.limit);
        Repeater r;
        r.limit = c.limit;
        r.clock = clock_new(&r, reinterpret_cast<pvk_method>(&repeat_tick));
        clock_delay(r.clock, 0);
        EXPECT_EQ(minihost::advance(1), c.moved);
        EXPECT_EQ(r.ticks, c.ticks);
        freeobject(reinterpret_cast<pvk_object*>(r.clock));
    }
}

}  // namespace
