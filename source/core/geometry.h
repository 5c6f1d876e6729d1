// The meter's geometry, as plain functions of values: whole-pixel
// arithmetic and the box bound, the channels across the box and the bar and
// clip areas along the bars, where a level lands in the zones, and the sizes
// a box may take. No host call.
#pragma once

#include <cstdint>

// A rectangle and a size in pixels, laid out as the host's.
struct meter_rect {
    double x;
    double y;
    double width;
    double height;
};

struct meter_size {
    double width;
    double height;
};

/* ---------------------------------------------------- pixel arithmetic */

// Toward zero through a 32-bit integer, as hold times are (truncate_to_int32):
// values beyond its range saturate and a value that is not a number gives 0,
// so odd box sizes stay defined.
double meter_truncate(double value);

// Toward minus infinity through a 64-bit integer, saturating like
// meter_truncate.
double meter_floor(double value);

// A box dimension fit for layout: finite and not negative, else 0.
double meter_usable_extent(double value);

// The rectangle limited to the box [0, width] x [0, height]. A rectangle
// already inside (with a width and height of 0 or more) comes back
// unchanged, bit for bit; any other is cut to the part of its span inside
// the box, possibly empty.
meter_rect meter_rect_inside(meter_rect r, double width, double height);

/* -------------------------------------------------------------- layout */

struct meter_layout {
    int32_t drawn_count;       // channels 0 .. drawn_count - 1 are drawn
    double channel_thickness;  // distance between band starts
    double channel_gap;        // bars are this much thinner than their band
    double margin;             // offset of the first band
};

// Channels across `extent` pixels: as many of `channel_count` as are each at
// least 3 pixels thick, or one filling the whole extent. A count below 1
// lays out one channel.
meter_layout meter_channel_layout(int32_t channel_count, double extent);

// Start of channel j's band across the bars.
double meter_band_start(const meter_layout& layout, int32_t j);
// Thickness of every bar.
double meter_bar_thickness(const meter_layout& layout);

// Along horizontal bars, which grow from x = 0 to the right.
struct meter_horizontal_values {
    double right_edge;  // W - 1, truncated
    double bar_length;  // the bar area runs from 0 to here
    double clip_start;  // bar_length + 1
    double clip_end;    // clip_start + clip_length
};
meter_horizontal_values meter_horizontal_layout(double width, double clip_length);

// Along vertical bars, which grow from the bottom upwards.
struct meter_vertical_values {
    double clip_area_top;     // 0
    double clip_area_bottom;  // clip_length
    double bar_area_top;      // clip_length + 1
    double bar_area_bottom;   // H, truncated
    double bar_length;        // bar_area_bottom - bar_area_top
};
meter_vertical_values meter_vertical_layout(double height, double clip_length);

/* --------------------------------------------------------------- zones */

// Where a channel's level lands on the meter: which zone, at which fraction.
// Decibel levels come in already converted (amplitude_to_db); linear levels
// as amplitudes.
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

/* --------------------------------------------------------------- sizes */

// The size a vertical box takes for a proposal: each side rounded up to a
// whole number (a side at most 0.0001 above a whole number rounds down to
// it), then limited to 1..500 wide and 30..2048 high. Not-a-number takes the
// lower limit.
meter_size meter_vertical_box_size(meter_size proposal);
// The same for a horizontal box, 30..2048 wide and 1..500 high.
meter_size meter_horizontal_box_size(meter_size proposal);
