#include "draw/meter_layout.h"

#include <algorithm>

#include "draw/pixel_arithmetic.h"

double meter_clip_length(uint8_t clip_size) {
    switch (clip_size) {
        case 1:
            return 15.0;
        case 2:
            return 0.0;
        default:
            return 9.0;
    }
}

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
        const double thickness = e / count;
        if (thickness >= 3.0) {
            return {n, thickness, 1.0, (e - count * thickness) * 0.5};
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
