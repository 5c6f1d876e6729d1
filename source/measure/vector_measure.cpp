/*
 * Computes a channel's next levels from its previous ones: the largest absolute sample drives the
 * amplitude, which in turn drives the held peak. Levels pass by value, so storing the result is
 * left to the caller.
 */
#include "measure/vector_measure.h"

#include <cmath>

#include "measure/level_conversion.h"

double vector_peak(const double* samples, int64_t count) {
    double maximum = meter_vector_max_start;
    for (int64_t i = 0; i < count; ++i) {
        const double magnitude = std::fabs(samples[i]);
        if (magnitude > maximum) {
            maximum = magnitude;
        }
    }
    return maximum;
}

double ballistics_step(double amplitude, double vector_max) {
    double step = vector_max - amplitude;
    // Written so that a not-a-number step is limited too.
    if (!(step <= meter_rise_limit)) {
        step = meter_rise_limit;
    }
    if (step > 0.0) {
        return amplitude + step;
    }
    // The step is zero or negative here: from 1.0 towards 0.0 gives 0.95.
    return amplitude + meter_fall_coefficient * step;
}

meter_levels measure_vector(meter_levels levels, double vector_max, int64_t frames,
                            int32_t hold_length) {
    levels.amplitude = ballistics_step(levels.amplitude, vector_max);
    // 32-bit signed countdown; the conversion wraps as 32-bit arithmetic does.
    levels.hold_samples = static_cast<int32_t>(int64_t{levels.hold_samples} - frames);
    // A count of exactly 0 still keeps the peak; below 0, the next test lets any amplitude above
    // -70 replace it and restart the hold.
    if (levels.hold_samples < 0) {
        levels.peak = meter_released_peak;
    }
    if (levels.amplitude > levels.peak) {
        levels.peak = levels.amplitude;
        levels.hold_samples = hold_length;
    } else if (!(levels.peak > meter_silence_floor)) {
        levels = meter_levels{0.0, 0.0, 0};
    }
    return levels;
}
