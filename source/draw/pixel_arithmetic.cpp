#include "draw/pixel_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/hold_time.h"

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

}  // namespace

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

pvk_rect meter_rect_inside(pvk_rect r, double width, double height) {
    limit_span(r.x, r.width, meter_usable_extent(width));
    limit_span(r.y, r.height, meter_usable_extent(height));
    return r;
}
