/*
 * Looks up attribute properties and lists them for display. Both functions treat the attribute's
 * property list as a log of settings, in which the last entry of a name holds its current value.
 * The listing takes its pointers from the lookup, so repeats of a name lead to one and the same
 * pointer. Those pointers refer into the attribute passed in and hold only while it lives with its
 * properties unchanged.
 */
#include "inspect_properties.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace minihost::cli {

namespace {

constexpr std::array<std::string_view, 11> known_properties{
    "label", "category", "style", "enumvals",  "default", "defaultname",
    "save",  "paint",    "order", "invisible", "alias",
};

bool is_known(const std::string& name) {
    return std::find(known_properties.begin(), known_properties.end(), name) !=
           known_properties.end();
}

}  // namespace

const Property* find_property(const AttributeInfo& attribute, std::string_view name) {
    const Property* found = nullptr;
    for (const auto& property : attribute.properties) {
        if (property.name == name) {
            found = &property;
        }
    }
    // The loop runs to the end instead of stopping at the first match, which is what makes the
    // last setting win.
    return found;
}

std::vector<const Property*> properties_in_inspector_order(const AttributeInfo& attribute) {
    std::vector<const Property*> ordered;
    for (const auto name : known_properties) {
        if (const Property* property = find_property(attribute, name)) {
            ordered.push_back(property);
        }
    }
    for (const auto& property : attribute.properties) {
        if (is_known(property.name)) {
            continue;
        }
        // An unlisted name takes its place from its first appearance and its value from its last:
        // x=1, y=5, x=2 gives x=2, then y=5.
        const Property* latest = find_property(attribute, property.name);
        if (std::find(ordered.begin(), ordered.end(), latest) == ordered.end()) {
            ordered.push_back(latest);
        }
    }
    return ordered;
}

const char* argument_type_name(int64_t type) {
    switch (type) {
        case PVK_ARG_LONG:
            return "long";
        case PVK_ARG_FLOAT:
            return "float";
        case PVK_ARG_SYMBOL:
            return "symbol";
        case PVK_ARG_OBJECT:
            return "object";
        case PVK_ARG_LIST:
            return "list";
        case PVK_ARG_DIRECT:
            return "direct";
        default:
            return "?";
    }
}

}  // namespace minihost::cli
