/*
 * Compares each level with the value stored at the last report, amplitude first and then peak, and
 * accepts either one moving by more than the threshold.
 */
#include "report/report_thresholds.h"

#include <cmath>

#include "measure/level_conversion.h"

bool channel_changed_db(const meter_channel& channel, double threshold_db) {
    const double amplitude_change =
        std::fabs(amplitude_to_db(channel.amplitude) - amplitude_to_db(channel.reported_amplitude));
    if (amplitude_change > threshold_db) {
        return true;
    }
    const double peak_change =
        std::fabs(amplitude_to_db(channel.peak) - amplitude_to_db(channel.reported_peak));
    return peak_change > threshold_db;
}

bool channel_changed_linear(const meter_channel& channel, double threshold_linear) {
    // The negated comparison is also true for an amplitude that is not a number, whose own
    // difference would compare false.
    return std::fabs(channel.amplitude - channel.reported_amplitude) > threshold_linear ||
           std::fabs(channel.peak - channel.reported_peak) > threshold_linear ||
           !(channel.amplitude > meter_silence_floor);
}
