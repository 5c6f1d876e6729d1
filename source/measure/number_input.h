// Levels that arrive as numbers at the inlet: shown on channel 0, sent at
// once, their peaks held for one second.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Handlers of "float" (linear amplitude), "int" and "db".
void meter_float(meter_object* x, double value);
void meter_int(meter_object* x, int64_t value);
void meter_db(meter_object* x, double db);

// A number is a new peak when it is above the held peak (never when it is
// not a number) or when the hold has run out.
bool is_new_peak(double value, double peak, int32_t hold_samples);
