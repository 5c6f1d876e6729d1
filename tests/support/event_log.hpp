// The events a test's host sees, recorded and written compactly; shared by the
// host's own tests and the module's.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"

namespace test_support {

// Collects every event the host sees while it lives; events may arrive from
// another thread.
class EventLog {
public:
    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // The events so far, which are then forgotten.
    std::vector<minihost::Event> take();

private:
    std::mutex mutex_;
    std::vector<minihost::Event> events_;
};

// Events written compactly, for comparison with an expected sequence:
// "int 1:3" (outlet 1 sent 3), "float 0:-6.02", "redraw box",
// "redraw attribute", "touch level".
std::vector<std::string> describe(const std::vector<minihost::Event>& events);

}  // namespace test_support
