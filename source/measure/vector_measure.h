// The measurement of one signal vector of one channel, as plain functions of
// values: the perform routine fetches a record, calls these and stores.
#pragma once

#include <cstdint>

// Running maximum before the first sample; below any absolute value.
inline constexpr double meter_vector_max_start = -1.0;
// Largest rise of the ballistic amplitude in one vector.
inline constexpr double meter_rise_limit = 50.0;
// Share of the gap to the vector maximum that a falling amplitude closes.
inline constexpr double meter_fall_coefficient = 0.05;
// Peak given to an expired hold: a linear value below any measured amplitude,
// so that the next peak update takes the current amplitude.
inline constexpr double meter_released_peak = -70.0;

// The measured part of a channel record.
struct meter_levels {
    double amplitude;
    double peak;
    int32_t hold_samples;
};

// Largest absolute sample; -1 for an empty vector. Not-a-number samples never
// count.
double vector_peak(const double* samples, int64_t count);

// Instant rise (at most meter_rise_limit, also for an infinite or
// not-a-number step), slow fall closing 5 % of the gap.
double ballistics_step(double amplitude, double vector_max);

// One vector's update of a channel: ballistics, hold countdown by the vector
// length, hold expiry, then the peak update with `hold_length` samples for a
// new peak, or the clearing of a silent channel.
meter_levels measure_vector(meter_levels levels, double vector_max, int64_t frames,
                            int32_t hold_length);
