// The per-channel record: what the perform routine and the number input
// measure, what the report ticks last sent, and what the painters draw.
#pragma once

#include <cstdint>

struct meter_channel {
    double amplitude;           // ballistic peak amplitude, linear
    double peak;                // held peak amplitude, linear
    int32_t hold_samples;       // remaining hold of `peak`; > 0 while held
    double reported_amplitude;  // `amplitude` at the channel's last report
    double reported_peak;       // `peak` at the channel's last report
};
