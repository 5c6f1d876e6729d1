// The host's events go to one sink while this lives, and nowhere after: what
// a box does while it is taken apart later answers nothing.
#pragma once

#include <utility>

#include "minihost/minihost.hpp"

namespace minihost::cli {

class EventSinkScope {
public:
    explicit EventSinkScope(EventSink sink) { set_event_sink(std::move(sink)); }
    ~EventSinkScope() { set_event_sink({}); }
    EventSinkScope(const EventSinkScope&) = delete;
    EventSinkScope& operator=(const EventSinkScope&) = delete;
};

}  // namespace minihost::cli
