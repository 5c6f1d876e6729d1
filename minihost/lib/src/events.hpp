// Delivery of what boxes do to the program that drives them.
#pragma once

#include "minihost/minihost.hpp"

namespace minihost::detail {

// Stamps the event with the scheduler's now and hands it to the sink, one
// event at a time whatever thread it comes from.
void emit(Event event);

}  // namespace minihost::detail
