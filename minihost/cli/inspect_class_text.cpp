/*
 * Builds the whole description in one string stream: a heading, the messages one to a line, then a
 * block of aligned rows for each attribute. Nothing is printed here; the caller gets the finished
 * string.
 */
#include "inspect_class_text.hpp"

#include <sstream>

#include "inspect_properties.hpp"
#include "json_atoms.hpp"

namespace minihost::cli {

namespace {

constexpr int property_column = 14;

void write_row(std::ostringstream& out, const std::string& name, const std::string& value) {
    out << "    " << name << ' ';
    // The value starts 14 characters after the name does: "type" takes 4, the space 1 and this
    // loop 9 more. A name of 14 or more characters still keeps the one space before its value.
    for (auto pad = name.size() + 1; pad < property_column; ++pad) {
        out << ' ';
    }
    out << value << '\n';
}

std::string message_text(const MessageInfo& message) {
    std::string text = message.name;
    std::string types;
    for (const auto type : message.types) {
        if (!types.empty()) {
            types += ", ";
        }
        types += argument_type_name(type);
    }
    // A message without argument types is its bare name, with no empty parentheses.
    if (!types.empty()) {
        text += " (" + types + ")";
    }
    return text;
}

std::string clip_text(const AttributeInfo& attribute) {
    // A bound that isn't in use shows as "-", whatever number its field holds, so a minimum of 0
    // alone reads "0 .. -" when format_double writes 0 as "0".
    const std::string low = attribute.filter_usemin ? format_double(attribute.filter_min) : "-";
    const std::string high = attribute.filter_usemax ? format_double(attribute.filter_max) : "-";
    return low + " .. " + high;
}

void describe_attribute(std::ostringstream& out, const AttributeInfo& attribute) {
    out << "  " << attribute.name << '\n';
    write_row(out, "type", attribute.type + ", size " + std::to_string(attribute.size));
    for (const Property* property : properties_in_inspector_order(attribute)) {
        write_row(out, property->name, atoms_to_text(property->value));
    }
    // The setter and clip rows appear only for attributes that have them, after the properties.
    if (attribute.has_setter) {
        write_row(out, "setter", "own set accessor");
    }
    if (attribute.has_filter) {
        write_row(out, "clip", clip_text(attribute));
    }
}

}  // namespace

std::string describe_class(const ClassInfo& info) {
    std::ostringstream out;
    out << "class " << info.name;
    if (!info.name_space.empty()) {
        out << " in \"" << info.name_space << '"';
    }
    out << "\n\nmessages (" << info.messages.size() << "):\n";
    for (const auto& message : info.messages) {
        out << "  " << message_text(message) << '\n';
    }
    out << "\nattributes (" << info.attributes.size() << "):\n";
    for (const auto& attribute : info.attributes) {
        describe_attribute(out, attribute);
    }
    return out.str();
}

}  // namespace minihost::cli
