// The properties of a class attribute in the order an inspector lists them:
// the ones users know first, in a fixed order, then any others in the order
// they were set.
#pragma once

#include <string_view>
#include <vector>

#include "minihost/minihost.hpp"

namespace minihost::cli {

// The property of this name with the value it was last set to (a property
// set twice counts with its last value), or null.
const Property* find_property(const AttributeInfo& attribute, std::string_view name);

// One entry per property name, with the value it was last set to.
std::vector<const Property*> properties_in_inspector_order(const AttributeInfo& attribute);

// "direct", "long", "float", ... for a message's argument type code.
const char* argument_type_name(int64_t type);

}  // namespace minihost::cli
