// Turning the user's words into what the host takes: a saved box dictionary
// from JSON, and attribute values from text as the inspector reads them.
#pragma once

#include <string>

#include "json_atoms.hpp"
#include "minihost/minihost.hpp"

namespace minihost::cli {

// A saved box dictionary as the script's "new" takes it: each key an
// attribute name or a rectangle, each value an array of atoms or a single
// number or word. Throws RunError naming the key it cannot take.
Dictionary box_dictionary(const Json& box);

// Attribute values from words separated by spaces or commas, each an atom by
// its form: whole numbers are integers, other numbers (and nan, inf, -inf)
// floats, anything else a symbol. They are checked against what the class
// says of the attribute (`info` null when the class does not list it):
// numeric attributes take numbers, or for a menu one of its words (turned
// into its position), and exactly as many values as the attribute holds.
// Throws RunError when they cannot be taken.
Atoms attribute_value(const std::string& name, const std::string& text, const AttributeInfo* info);

}  // namespace minihost::cli
