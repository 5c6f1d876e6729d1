/*
 * Records host events through a sink that appends under a mutex, hands them over in batches, and
 * writes a batch as short text lines.
 */
#include "support/event_log.hpp"

#include <cstdio>

namespace test_support {

EventLog::EventLog() {
    minihost::set_event_sink([this](const minihost::Event& e) {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
    });
}

// The sink holds a pointer to this log, so it is replaced before the mutex and the list are
// destroyed.
EventLog::~EventLog() { minihost::set_event_sink({}); }

std::vector<minihost::Event> EventLog::take() {
    std::lock_guard lock(mutex_);
    std::vector<minihost::Event> taken;
    // Swapped under the lock, so an event arriving meanwhile lands in the next batch, neither lost
    // nor repeated.
    taken.swap(events_);
    return taken;
}

std::vector<std::string> describe(const std::vector<minihost::Event>& events) {
    std::vector<std::string> lines;
    for (const minihost::Event& e : events) {
        // snprintf stops at 95 characters, so a very long touch name is cut short.
        char text[96];
        switch (e.kind) {
            case minihost::Event::Kind::outlet_int:
                std::snprintf(text, sizeof text, "int %d:%lld", e.outlet,
                              static_cast<long long>(e.int_value));
                break;
            case minihost::Event::Kind::outlet_float:
                // Rounded to two decimals: -6.0206 from outlet 0 gives "float 0:-6.02".
                std::snprintf(text, sizeof text, "float %d:%.2f", e.outlet, e.float_value);
                break;
            case minihost::Event::Kind::redraw_box:
                std::snprintf(text, sizeof text, "redraw box");
                break;
            case minihost::Event::Kind::redraw_attribute:
                std::snprintf(text, sizeof text, "redraw attribute");
                break;
            case minihost::Event::Kind::touch:
                std::snprintf(text, sizeof text, "touch %s", e.name.c_str());
                break;
        }
        lines.emplace_back(text);
    }
    return lines;
}

}  // namespace test_support
