// Where a channel's level lands on the meter: which zone, at which fraction.
// Plain functions: no host calls. Decibel levels come in already converted
// (amplitude_to_db); linear levels as amplitudes.
#pragma once

enum class meter_zone {
    none,   // nothing is drawn
    lower,  // the bar area: cold to warm (decibel below 0 dB, or linear)
    upper,  // the clip area: hot to overload (decibel from 0 dB up)
    full,   // linear only: a held peak at or above full scale
};

struct meter_zone_level {
    meter_zone zone;
    double fraction;  // t, u or v in 0 .. 1; 0 for none and full
};

// Fraction t of a decibel level within the lower zone; 0 at low.
double meter_lower_fraction(double level_db, double low);
// Fraction u of a decibel level within the upper zone; 1 at high.
double meter_upper_fraction(double level_db, double high);

// The bar of a decibel level. With the clip area disabled (clip_length 0)
// a level from 0 dB up is shown just below 0 dB.
meter_zone_level meter_db_bar_level(double level_db, double low, double high, double clip_length);
// The peak-hold marker of a held decibel peak.
meter_zone_level meter_db_marker_level(double peak_db, double low, double high);

// The bar of a linear amplitude: drawn above `threshold`, limited to 1.
meter_zone_level meter_linear_bar_level(double amplitude, double threshold);
// The marker of a held linear peak: none at or below `threshold` or when not
// a number, full at or above 1.
meter_zone_level meter_linear_marker_level(double peak, double threshold);

// Silence threshold of the vertical linear painter; the horizontal one
// draws anything above 0.
inline constexpr double meter_linear_vertical_threshold = 0.00001;
