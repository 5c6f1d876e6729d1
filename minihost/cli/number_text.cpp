/*
 * Formats doubles with std::to_chars, whose output does not depend on the locale.
 */
#include "number_text.hpp"

#include <charconv>
#include <cmath>

namespace minihost::cli {

std::string number_text(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[32];
    // No terminating NUL is written, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format_double(double value) {
    std::string text = number_text(value);
    // 3 becomes "3.0", while "0.5" and "1e+30" already read as floats.
    if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace minihost::cli
