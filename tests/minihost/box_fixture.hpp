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

// Every event the host sees while it lives, from any thread.
class EventLog {
public:
    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    std::vector<minihost::Event> take();

private:
    std::mutex mutex_;
    std::vector<minihost::Event> events_;
};

// Events as "int 1:3", "float 0:-6.02", "redraw box", "redraw attribute",
// "touch level".
std::vector<std::string> describe(const std::vector<minihost::Event>& events);

minihost::Atoms floats(std::initializer_list<double> values);
std::vector<double> numbers(const minihost::Atoms& atoms);
std::vector<double> rect_values(const pvk_rect& r);

}  // namespace box_test
