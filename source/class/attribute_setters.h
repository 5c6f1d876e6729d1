// Set accessors of display_range, mode and orientation.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

pvk_err meter_set_display_range(meter_object* x, pvk_object* attr, int64_t argc, pvk_atom* argv);
pvk_err meter_set_mode(meter_object* x, pvk_object* attr, int64_t argc, pvk_atom* argv);
pvk_err meter_set_orientation(meter_object* x, pvk_object* attr, int64_t argc, pvk_atom* argv);

// The low end of the decibel scale, held within -116 to -12 (not-a-number
// gives -116).
double clamp_display_range_low(double db);
// The high end, held within 3 to 32 (not-a-number gives 3).
double clamp_display_range_high(double db);
// 0 or less is vertical (0), 1 or more horizontal (1).
uint8_t orientation_from_long(int64_t value);
