/*
 * Makes meter boxes through the host, drives them with messages and constant signals, and reduces
 * the recorded events to what a test compares. Host refusals are recorded with EXPECT, so a helper
 * carries on after a failure and the test must check a returned box for null itself. reporting_box
 * chains the others in the order the meter needs: create, set up the signal, perform once, then
 * let the kicked clock run.
 */
#include "meter_box.h"

#include <gtest/gtest.h>

namespace meter_test {

// ASSERT macros need a function returning void, so a failed creation is recorded here and null
// still reaches the caller.
std::unique_ptr<minihost::Box> make_box(const minihost::Dictionary& saved, bool defaults) {
    std::string error;
    auto box = minihost::Box::create("zell.meter~", &saved, defaults, error);
    EXPECT_NE(box, nullptr) << error;
    return box;
}

// The reference is good only while the box lives. It is mutable even from a const box, and tests
// use that to plant a state directly in the record.
meter_object& record_of(const minihost::Box& box) {
    return *static_cast<meter_object*>(box.instance());
}

void set(minihost::Box& box, const std::string& attr, const minihost::Atoms& value) {
    std::string error;
    EXPECT_TRUE(box.set_attr(attr, value, error)) << attr << ": " << error;
}

std::vector<double> get(minihost::Box& box, const std::string& attr) {
    std::string error;
    minihost::Atoms atoms;
    EXPECT_TRUE(box.get_attr(attr, atoms, error)) << attr << ": " << error;
    return test_support::numbers(atoms);
}

void send(minihost::Box& box, const std::string& message, const minihost::Atoms& args) {
    std::string error;
    EXPECT_TRUE(box.send(message, args, error)) << message << ": " << error;
}

// An int opens a report and the next float fills in its level: int 1 then float -6.02 gives {1,
// -6.02}. A float before any int is dropped, and an int without a float keeps level 0.0.
std::vector<outlet_report> outlet_reports(const std::vector<minihost::Event>& events) {
    std::vector<outlet_report> reports;
    for (const minihost::Event& e : events) {
        if (e.kind == minihost::Event::Kind::outlet_int) {
            reports.push_back({e.int_value, 0.0});
        } else if (e.kind == minihost::Event::Kind::outlet_float && !reports.empty()) {
            reports.back().level = e.float_value;
        }
    }
    return reports;
}

int count_kind(const std::vector<minihost::Event>& events, minihost::Event::Kind kind) {
    int n = 0;
    for (const minihost::Event& e : events) {
        n += e.kind == kind ? 1 : 0;
    }
    return n;
}

std::vector<std::vector<double>> constant_vectors(const std::vector<double>& levels, int frames) {
    std::vector<std::vector<double>> vectors;
    for (double level : levels) {
        vectors.emplace_back(static_cast<size_t>(frames), level);
    }
    return vectors;
}

void perform_levels(minihost::Box& box, const std::vector<double>& levels, int frames) {
    EXPECT_TRUE(box.perform(constant_vectors(levels, frames)));
}

std::unique_ptr<minihost::Box> reporting_box(const std::vector<double>& levels,
                                             const minihost::Dictionary& saved) {
    auto box = make_box(saved);
    if (box == nullptr) {
        return box;
    }
    EXPECT_TRUE(box->dsp(static_cast<int64_t>(levels.size()), 44100.0, 64, true));
    perform_levels(*box, levels);
    // Advancing by 0 runs the clock that the kick made due now without moving the time.
    minihost::advance(0);
    return box;
}

}  // namespace meter_test
