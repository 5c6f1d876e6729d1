// The host's scheduler: clocks with one pending tick each, run in virtual
// time by advance.
#pragma once

namespace minihost::detail {

// Cancels every clock of an owner for good: a freed box's clocks never tick,
// even when the box did not destroy them itself.
void silence_clocks_of(const void* owner);

// Destroys a clock; false when `object` is not a live clock.
bool free_clock(const void* object);

}  // namespace minihost::detail
