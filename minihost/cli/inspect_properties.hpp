// The properties of a class attribute in the order an inspector lists them:
// the ones users know first, in a fixed order, then any others in the order
// they were set.
#pragma once

#include <vector>

#include "minihost/minihost.hpp"

namespace minihost::cli {

// One entry per property name, with the value it was last set to.
std::vector<const Property*> properties_in_inspector_order(const AttributeInfo& attribute);

// "direct", "long", "float", ... for a message's argument type code.
const char* argument_type_name(int64_t type);

}  // namespace minihost::cli
