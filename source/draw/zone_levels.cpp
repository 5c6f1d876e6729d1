/*
 * Turns a level into a zone and a fraction in it. Decibel levels are first capped at high, then
 * split at 0 dB; linear ones are compared with a threshold. Levels that are not a number end up in
 * no zone.
 */
#include "draw/zone_levels.h"

#include <algorithm>
#include <cmath>

namespace {

// Fractions stay within 0 .. 1 even for a display range that the attribute
// setter would never leave in the record (say a high of "not a number"), so
// that no painter can be steered outside its zone.
double unit(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

}  // namespace

double meter_lower_fraction(double level_db, double low) {
    // With low = -60, a level of -15 gives 45 / 60 = 0.75; low has to be negative.
    return unit((level_db - low) * (-1.0 / low));
}

double meter_upper_fraction(double level_db, double high) {
    // A high of 0 cannot be divided by, so the level itself is limited to 0 .. 1.
    return unit(high > 0.0 ? level_db / high : level_db);
}

meter_zone_level meter_db_bar_level(double level_db, double low, double high, double clip_length) {
    double level = low;
    if (level_db > low) {
        level = level_db > high ? high : level_db;
    }
    // Must come before the zone is chosen: the tiny negative value selects the lower zone at a
    // fraction just under 1.
    if (clip_length == 0.0 && level >= 0.0) {
        level = -0.0000001;
    }
    if (!(level > low)) {
        return {meter_zone::none, 0.0};
    }
    if (level < 0.0) {
        return {meter_zone::lower, meter_lower_fraction(level, low)};
    }
    return {meter_zone::upper, meter_upper_fraction(level, high)};
}

// Takes no clip_length, so a peak from 0 dB up is in the upper zone even without a clip area;
// meter_upper_marker handles that case.
meter_zone_level meter_db_marker_level(double peak_db, double low, double high) {
    if (!(peak_db > low)) {
        return {meter_zone::none, 0.0};
    }
    const double level = peak_db > high ? high : peak_db;
    if (level < 0.0) {
        return {meter_zone::lower, meter_lower_fraction(level, low)};
    }
    return {meter_zone::upper, meter_upper_fraction(level, high)};
}

meter_zone_level meter_linear_bar_level(double amplitude, double threshold) {
    const double v = std::isnan(amplitude) || amplitude < 0.0 ? 0.0 : amplitude;
    if (!(v > threshold)) {
        return {meter_zone::none, 0.0};
    }
    return {meter_zone::lower, std::min(v, 1.0)};
}

meter_zone_level meter_linear_marker_level(double peak, double threshold) {
    if (!(peak > threshold)) {
        return {meter_zone::none, 0.0};
    }
    if (peak >= 1.0) {
        return {meter_zone::full, 0.0};
    }
    return {meter_zone::lower, peak};
}
