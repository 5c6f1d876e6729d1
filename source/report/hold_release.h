// The peak-hold release clock: while no signal is connected, counts down the
// holds of numbers sent to the inlet and releases the held peaks.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Tick period of hold_clock, in milliseconds.
inline constexpr int64_t meter_hold_tick_ms = 100;

// Tick of hold_clock.
void meter_hold_tick(meter_object* x);

// One tick's countdown: a tenth of a second of samples at `samplerate`,
// computed in double precision and truncated toward zero.
int32_t hold_countdown(int32_t hold_samples, double samplerate);
