#include "core/levels.h"

#include <cmath>
#include <limits>

#include "core/peak_kernels.h"

namespace {

// Levels at or below this are shown and sent as silence by the db message.
constexpr double db_input_floor = -70.0;

// Not-a-number and values at or below the lower limit take the lower limit.
double clamp_above(double value, double lowest, double highest) {
    if (!(value > lowest)) {
        return lowest;
    }
    return value > highest ? highest : value;
}

}  // namespace

double amplitude_to_db(double amplitude) {
    // The comparison is false for not-a-number, which therefore reads as silence.
    return amplitude > meter_silence_floor ? 20.0 * std::log10(amplitude) : meter_db_silence;
}

double db_to_amplitude(double db) { return db > db_input_floor ? std::pow(10.0, db * 0.05) : 0.0; }

double vector_peak(const double* samples, int64_t count) {
    return peak_scan_exact_one(samples, count);
}

int32_t hold_countdown(int32_t hold_samples, double samplerate) {
    return truncate_to_int32(static_cast<double>(hold_samples) - samplerate * 0.1);
}

bool is_new_peak(double value, double peak, int32_t hold_samples) {
    return value > peak || hold_samples <= 0;
}

bool channel_changed_db(const meter_report_levels& levels, double threshold_db) {
    const double amplitude_change =
        std::fabs(amplitude_to_db(levels.amplitude) - amplitude_to_db(levels.reported_amplitude));
    if (amplitude_change > threshold_db) {
        return true;
    }
    const double peak_change =
        std::fabs(amplitude_to_db(levels.peak) - amplitude_to_db(levels.reported_peak));
    return peak_change > threshold_db;
}

bool channel_changed_linear(const meter_report_levels& levels, double threshold_linear) {
    return std::fabs(levels.amplitude - levels.reported_amplitude) > threshold_linear ||
           std::fabs(levels.peak - levels.reported_peak) > threshold_linear ||
           !(levels.amplitude > meter_silence_floor);
}

double clamp_display_range_low(double db) { return clamp_above(db, -116.0, -12.0); }

double clamp_display_range_high(double db) { return clamp_above(db, 3.0, 32.0); }

int32_t clamp_report_interval(int32_t ms) {
    if (ms < 10) {
        return 10;
    }
    return ms > 2000 ? 2000 : ms;
}
