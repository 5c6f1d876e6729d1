// Values written as text, as the class definition gives property values and
// free-standing attributes: words separated by white space.
#pragma once

#include <string_view>

#include "minihost/minihost.hpp"

namespace minihost::detail {

// Parses `text` as values of `type`:
//   "char", "long"        each word one integer (a fraction truncates)
//   "float32", "float64"  each word one float
//   "symbol"              the whole text, trimmed, one symbol
//   "atom" or null        each word a number where it reads as one, else a symbol
// Under a numeric type a word that is no number stays a symbol.
Atoms parse_values(std::string_view text, const pvk_symbol* type);

}  // namespace minihost::detail
