/*
 * Converts a double to int32_t by testing for not-a-number first, then both limits, so that the
 * final cast only sees values it can represent.
 */
#include "measure/hold_time.h"

#include <cmath>
#include <limits>

int32_t truncate_to_int32(double value) {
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
