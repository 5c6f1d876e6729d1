// The level-report clocks: while audio runs, every `interval` milliseconds,
// report the channels that moved beyond the threshold and request a redraw.
#pragma once

#include "class/meter_object.h"

// Tick of db_clock: reports in decibels.
void meter_db_tick(meter_object* x);
// Tick of linear_clock: reports linear amplitudes.
void meter_linear_tick(meter_object* x);
