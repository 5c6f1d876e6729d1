/*
 * Hands events and host problems to the two sinks that the driving program sets. Each delivery
 * stamps the time, takes one recursive lock shared by both kinds, copies the sink under a second
 * lock and calls the copy after releasing that one, so a sink may replace itself or cause further
 * events on its thread. Without a sink the item is dropped.
 */
#include "events.hpp"

#include <mutex>
#include <utility>

namespace minihost {
namespace {

struct EventDelivery {
    std::recursive_mutex delivering;  // one at a time; a sink may cause more
    std::mutex sink_mutex;            // guards both sinks
    EventSink sink;
    ProblemSink problem_sink;
};

EventDelivery& delivery() {
    // Deliberately not deleted, so deliveries during program exit still find their locks.
    static auto* instance = new EventDelivery;
    return *instance;
}

}  // namespace

void set_event_sink(EventSink sink) {
    EventDelivery& d = delivery();
    std::lock_guard lock(d.sink_mutex);
    d.sink = std::move(sink);
}

void set_problem_sink(ProblemSink sink) {
    EventDelivery& d = delivery();
    std::lock_guard lock(d.sink_mutex);
    d.problem_sink = std::move(sink);
}

namespace detail {

void emit(Event event) {
    event.t = now();
    EventDelivery& d = delivery();
    std::lock_guard delivering(d.delivering);
    EventSink sink;
    {
        std::lock_guard lock(d.sink_mutex);
        sink = d.sink;
    }
    if (sink) {
        sink(event);
    }
}

void report_problem(HostProblem problem) {
    problem.t = now();
    EventDelivery& d = delivery();
    std::lock_guard delivering(d.delivering);
    ProblemSink sink;
    {
        std::lock_guard lock(d.sink_mutex);
        sink = d.problem_sink;
    }
    if (sink) {
        sink(problem);
    }
}

}  // namespace detail
}  // namespace minihost
