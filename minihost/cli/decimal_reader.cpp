/*
 * Checks the whole text against a strict grammar by hand before the C library converts it, because
 * strtod and strtoll alone would skip leading blanks and stop quietly at trailing text. What
 * remains for the conversion to refuse is a value out of range.
 */
#include "decimal_reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace minihost::cli {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Whether text is [+-]digits[.digits][(e|E)[+-]digits], with at least one
// digit before or after the point.
bool plain_decimal(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // "5." and ".5" pass with one digit each; "", "+" and "." have none.
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        size_t exponent = 0;
        while (i < text.size() && digit(text[i])) {
            ++i;
            ++exponent;
        }
        if (exponent == 0) {
            return false;
        }
    }
    // Anything left over refuses the text: "1.5x" stops at 3 of 4 characters.
    return i == text.size();
}

}  // namespace

std::optional<double> read_decimal(const std::string& text) {
    if (!plain_decimal(text)) {
        return std::nullopt;
    }
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    // "1e999" fits the grammar but overflows to infinity.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> read_whole(const std::string& text) {
    // Skips one sign. Empty text and a sign alone both leave `i` at the end, so neither counts as
    // a number.
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (i == text.size()) {
        return std::nullopt;
    }
    for (; i < text.size(); ++i) {
        if (!digit(text[i])) {
            return std::nullopt;
        }
    }
    // strtoll clamps a value out of range and tells of it only through errno, which it doesn't
    // reset on success; a stale ERANGE would refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

}  // namespace minihost::cli
