// Box sizing: every size the host proposes is rounded and limited.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Handler of "oksize": adjusts width and height of the proposal in place.
int64_t meter_oksize(meter_object* x, pvk_rect* proposal);

// The size a box of this orientation takes for a proposal: each side rounded
// up to a whole number (a side at most 0.0001 above a whole number rounds
// down to it), then limited: vertical 1..500 wide and 30..2048 high,
// horizontal the other way round. Not-a-number takes the lower limit. An
// orientation other than 0 or 1 leaves the proposal as it is.
pvk_size meter_allowed_size(uint8_t orientation, pvk_size proposal);
