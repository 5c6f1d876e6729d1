// Delivery of what boxes do, and of what the host would not do, to the
// program that drives them.
#pragma once

#include "minihost/minihost.hpp"

namespace minihost::detail {

// Stamps the event with the scheduler's now and hands it to the sink, one
// event at a time whatever thread it comes from.
void emit(Event event);

// The same for a host problem and the problem sink, in one order with the
// events.
void report_problem(HostProblem problem);

}  // namespace minihost::detail
