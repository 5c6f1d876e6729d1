#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/levels.h"

namespace {

// One span [start, start + length] cut to [0, limit]; unchanged when inside.
// A layout that fits exactly may overshoot by rounding (a margin of -2e-15):
// such spans count as inside and keep their exact values.
void limit_span(double& start, double& length, double limit) {
    const double rounding = 1e-9 * std::max(1.0, limit);
    if (start >= -rounding && length >= 0.0 && start + length <= limit + rounding) {
        return;
    }
    double low = std::min(start, start + length);
    double high = std::max(start, start + length);
    if (std::isnan(low) || std::isnan(high)) {
        start = 0.0;
        length = 0.0;
        return;
    }
    low = std::clamp(low, 0.0, limit);
    high = std::clamp(high, 0.0, limit);
    start = low;
    length = high - low;
}

// Fractions stay within 0 .. 1 even for a display range that the attribute
// setter would never leave in the record (say a high of "not a number"), so
// that no painter can be steered outside its zone.
double unit(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

// Sizes a hair above a whole number still count as that number.
constexpr double rounding_slack = 0.0001;

struct side_limits {
    double lowest;
    double highest;
};
constexpr side_limits thickness{1.0, 500.0};
constexpr side_limits length{30.0, 2048.0};

double fit_side(double proposed, side_limits limits) {
    const double whole = std::ceil(proposed - rounding_slack);
    if (!(whole >= limits.lowest)) {
        return limits.lowest;
    }
    return whole > limits.highest ? limits.highest : whole;
}

}  // namespace

/* ---------------------------------------------------- pixel arithmetic */

double meter_truncate(double value) { return static_cast<double>(truncate_to_int32(value)); }

double meter_floor(double value) {
    if (std::isnan(value)) {
        return 0.0;
    }
    constexpr double lowest = static_cast<double>(std::numeric_limits<int64_t>::min());
    // 2^63 - 1024: the largest double below 2^63.
    constexpr double highest = 9223372036854774784.0;
    return static_cast<double>(
        static_cast<int64_t>(std::clamp(std::floor(value), lowest, highest)));
}

double meter_usable_extent(double value) {
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

meter_rect meter_rect_inside(meter_rect r, double width, double height) {
    limit_span(r.x, r.width, meter_usable_extent(width));
    limit_span(r.y, r.height, meter_usable_extent(height));
    return r;
}

/* -------------------------------------------------------------- layout */

meter_layout meter_channel_layout(int32_t channel_count, double extent) {
    const double e = meter_usable_extent(extent);
    // Every count above e / 3 gives bands thinner than 3 pixels, so the
    // search may start just above it (2 more, for rounding); the result is
    // the one of a search from the full count, without its cost for very
    // many channels.
    const double thin_above = e / 3.0 + 2.0;
    int32_t n = std::max(channel_count, int32_t{1});
    if (static_cast<double>(n) > thin_above) {
        n = static_cast<int32_t>(thin_above);
    }
    while (n > 1) {
        const double count = static_cast<double>(n);
        const double band = e / count;
        if (band >= 3.0) {
            return {n, band, 1.0, (e - count * band) * 0.5};
        }
        --n;
    }
    return {1, e, 0.0, 0.0};
}

double meter_band_start(const meter_layout& layout, int32_t j) {
    return static_cast<double>(j) * layout.channel_thickness + layout.margin;
}

double meter_bar_thickness(const meter_layout& layout) {
    return layout.channel_thickness - layout.channel_gap;
}

meter_horizontal_values meter_horizontal_layout(double width, double clip_length) {
    const double right_edge = meter_truncate(meter_usable_extent(width) - 1.0);
    const double bar_length = right_edge - 1.0 - clip_length;
    const double clip_start = bar_length + 1.0;
    return {right_edge, bar_length, clip_start, clip_start + clip_length};
}

meter_vertical_values meter_vertical_layout(double height, double clip_length) {
    const double bar_area_top = clip_length + 1.0;
    const double bar_area_bottom = meter_truncate(meter_usable_extent(height));
    return {0.0, clip_length, bar_area_top, bar_area_bottom, bar_area_bottom - bar_area_top};
}

/* --------------------------------------------------------------- zones */

double meter_lower_fraction(double level_db, double low) {
    return unit((level_db - low) * (-1.0 / low));
}

double meter_upper_fraction(double level_db, double high) {
    return unit(high > 0.0 ? level_db / high : level_db);
}

meter_zone_level meter_db_bar_level(double level_db, double low, double high, double clip_length) {
    double level = low;
    if (level_db > low) {
        level = level_db > high ? high : level_db;
    }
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

/* --------------------------------------------------------------- sizes */

meter_size meter_vertical_box_size(meter_size proposal) {
    return {fit_side(proposal.width, thickness), fit_side(proposal.height, length)};
}

meter_size meter_horizontal_box_size(meter_size proposal) {
    return {fit_side(proposal.width, length), fit_side(proposal.height, thickness)};
}
