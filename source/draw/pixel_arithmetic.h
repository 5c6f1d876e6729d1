// Whole-pixel conversions and the box bound that every painted rectangle
// keeps to. Plain functions: no host calls.
#pragma once

#include <cstdint>

#include "pavok.h"

// Toward zero through a 32-bit integer, as hold times are (truncate_to_int32):
// values beyond its range saturate and a value that is not a number gives 0,
// so odd box sizes stay defined.
double meter_truncate(double value);

// Toward minus infinity through a 64-bit integer, saturating like
// meter_truncate.
double meter_floor(double value);

// A box dimension fit for layout: finite and not negative, else 0.
double meter_usable_extent(double value);

// The rectangle limited to the box [0, width] x [0, height]. A rectangle
// already inside (with a width and height of 0 or more) comes back
// unchanged, bit for bit; any other is cut to the part of its span inside
// the box, possibly empty.
pvk_rect meter_rect_inside(pvk_rect r, double width, double height);
