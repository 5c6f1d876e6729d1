// The meter's arithmetic of levels, as plain functions of values: the peak
// of a signal vector, the ballistics and the peak hold, the conversions
// between amplitudes and decibels, the report thresholds and the limits of
// the decibel range. No host call: the handlers fetch, call these and store.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

/* ------------------------------------------------------- conversions */

// Levels are linear amplitudes everywhere in the records; decibels appear
// only at the edges, through these two conversions.

// Below this linear amplitude (-100 dB) a level counts as silence.
inline constexpr double meter_silence_floor = 0.00001;
// Decibel value of silence.
inline constexpr double meter_db_silence = -999.0;

// 20 log10(a) above the silence floor, otherwise -999 (not-a-number too).
double amplitude_to_db(double amplitude);
// 10^(x / 20) above -70 dB, otherwise 0 (not-a-number too).
double db_to_amplitude(double db);

/* ------------------------------------------------- one signal vector */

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
// count. The exact scalar scan, one sample after the other.
double vector_peak(const double* samples, int64_t count);

// Instant rise (at most meter_rise_limit, also for an infinite or
// not-a-number step), slow fall closing 5 % of the gap.
inline double ballistics_step(double amplitude, double vector_max) {
    double step = vector_max - amplitude;
    // Written so that a not-a-number step is limited too.
    if (!(step <= meter_rise_limit)) {
        step = meter_rise_limit;
    }
    // The share of the step taken, picked by index rather than by a branch:
    // on a noisy signal a vector rises or falls at random, and a branch on it
    // would mispredict half the time. A share of 1.0 adds the step itself.
    static constexpr double share[2] = {meter_fall_coefficient, 1.0};
    return amplitude + share[step > 0.0 ? 1 : 0] * step;
}

// One vector's update of a channel: ballistics, hold countdown by the vector
// length, hold expiry, then the peak update with `hold_length` samples for a
// new peak, or the clearing of a silent channel. Inline, so that the perform
// routine keeps the levels in registers between its load and its store.
inline meter_levels measure_vector(meter_levels levels, double vector_max, int64_t frames,
                                   int32_t hold_length) {
    levels.amplitude = ballistics_step(levels.amplitude, vector_max);
    // 32-bit signed countdown; the conversion wraps as 32-bit arithmetic does.
    levels.hold_samples = static_cast<int32_t>(int64_t{levels.hold_samples} - frames);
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

/* --------------------------------------------------------------- hold */

// Hold times are counted in whole samples of the meter's sample rate.

// Truncates toward zero into the 32-bit range; values beyond it saturate and
// not-a-number gives 0, so a host's odd rate can never make the conversion
// undefined.
// Inline: the perform routine takes it once per vector.
inline int32_t truncate_to_int32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    if (value <= lowest) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// Samples for which a new peak is held: one second at this rate.
inline int32_t meter_hold_length(double samplerate) { return truncate_to_int32(samplerate); }

// One hold-clock tick's countdown: a tenth of a second of samples at
// `samplerate`, computed in double precision and truncated toward zero.
int32_t hold_countdown(int32_t hold_samples, double samplerate);

// A number sent to the inlet is a new peak when it is above the held peak
// (never when it is not a number) or when the hold has run out.
bool is_new_peak(double value, double peak, int32_t hold_samples);

/* --------------------------------------------------------- thresholds */

// A channel's levels now and at its last report.
struct meter_report_levels {
    double amplitude;
    double peak;
    double reported_amplitude;
    double reported_peak;
};

// Whether a channel has moved far enough since its last report to be
// reported and redrawn. Comparisons are strict: a change equal to the
// threshold is no change, and a threshold of 0 makes every change count.

// Amplitude or peak moved by more than `threshold_db` decibels; a difference
// that is not a number is no change.
bool channel_changed_db(const meter_report_levels& levels, double threshold_db);

// Amplitude or peak moved by more than `threshold_linear`, or the amplitude
// is at the silence floor (such a channel always counts as changed).
bool channel_changed_linear(const meter_report_levels& levels, double threshold_linear);

/* ------------------------------------------------------ decibel range */

// The low end of the decibel scale, held within -116 to -12 (not-a-number
// gives -116).
double clamp_display_range_low(double db);
// The high end, held within 3 to 32 (not-a-number gives 3).
double clamp_display_range_high(double db);

// Milliseconds between level reports, held within 10 to 2000: a saved box
// may leave the field unset, and a report tick due at once would reschedule
// itself at the same time forever.
int32_t clamp_report_interval(int32_t ms);
