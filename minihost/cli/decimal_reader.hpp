// The one reader of numbers that the command's options take: plain
// decimals only (an optional sign, digits with an optional fraction, an
// optional exponent), so that "inf", "nan", hexadecimal and trailing words
// are refused the same way everywhere.
#pragma once

#include <optional>
#include <string>

namespace minihost::cli {

// The finite value of `text`, or nothing when it is not a plain decimal
// number or does not fit a double.
std::optional<double> read_decimal(const std::string& text);

// A whole decimal number (an optional sign and digits), or nothing.
std::optional<long long> read_whole(const std::string& text);

}  // namespace minihost::cli
