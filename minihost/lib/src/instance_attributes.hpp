// Attribute access on instances by name, as the host's attribute system and
// the inspector reach it.
#pragma once

#include "attribute.hpp"
#include "class_record.hpp"

namespace minihost::detail {

// The attribute of a class under a name, following "alias" to the attribute
// it names; null when the class has none.
Attribute* instance_attribute(const ClassRecord& c, const pvk_symbol* name);

}  // namespace minihost::detail
