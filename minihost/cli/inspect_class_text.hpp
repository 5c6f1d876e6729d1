// A class as an inspector shows it, as readable text: its messages in order,
// then each attribute in order with its type, size and properties.
#pragma once

#include <string>

#include "minihost/minihost.hpp"

namespace minihost::cli {

std::string describe_class(const ClassInfo& info);

}  // namespace minihost::cli
