// Doubles as text that reads back to the same double: the one number form
// of everything the minihost command writes.
#pragma once

#include <string>

namespace minihost::cli {

// The shortest text that reads back to `value`; "nan", "inf", "-inf" for
// the values that have no digits.
std::string number_text(double value);

// number_text with ".0" on whole values, so that a reader of JSON takes
// them back as floats.
std::string format_double(double value);

}  // namespace minihost::cli
