// Boxes for the host's own tests: the built zell.meter~ module, loaded once,
// and a small probe class with three outlets and a clock that its free
// routine leaves to the host.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"
#include "support/atoms.hpp"
#include "support/event_log.hpp"

namespace box_test {

// The probe's record.
struct ProbeRecord {
    pvk_signal_box box;
    pvk_outlet* outlets[3];  // in the order made
    pvk_clock* clock;
    int32_t had_dictionary;
    int64_t marker;  // "marker" of the saved dictionary, -1 when absent
};

inline constexpr const char* probe_class_name = "box_test.probe";
inline constexpr const char* meter_class_name = "zell.meter~";

// Loads the module and registers the probe class, once per process.
void prepare_host();

// Ticks of probe clocks, in the order they ran, with the now each saw.
struct ProbeTick {
    const void* owner;
    double now;
};
std::vector<ProbeTick> take_probe_ticks();

std::unique_ptr<minihost::Box> make_box(const char* class_name, const minihost::Dictionary* saved,
                                        bool defaults = true);

// The event recorder and its compact text, shared with the other tests.
using test_support::describe;
using test_support::EventLog;

using test_support::floats;
using test_support::numbers;
std::vector<double> rect_values(const pvk_rect& r);

}  // namespace box_test
