// Messages to host objects by name, copies and destruction of host objects.
#include <string_view>

#include "attribute.hpp"
#include "chain_object.hpp"
#include "class_record.hpp"
#include "names.hpp"
#include "scheduler.hpp"

namespace minihost::detail {
namespace {

// "setmethod" with "get" or "set" and a routine; a null routine brings back
// the host's own accessor.
void* set_accessor(Attribute& attr, const pvk_symbol* which, void* routine) {
    if (which == nullptr) {
        return nullptr;
    }
    auto method = reinterpret_cast<pvk_method>(routine);
    if (which == gensym("get")) {
        attr.getter = method;
    } else if (which == gensym("set")) {
        attr.setter = method;
    }
    return nullptr;
}

// "setname": refused when the attribute's class holds another of that name.
void* set_name(Attribute& attr, pvk_symbol* name) {
    if (!has_name(name)) {
        return nullptr;
    }
    if (attr.owner != nullptr) {
        const Attribute* holder = find_attribute(*attr.owner, name);
        if (holder != nullptr && holder != &attr) {
            return nullptr;
        }
    }
    attr.name = name;
    return nullptr;
}

void* attribute_method(Attribute& attr, const pvk_symbol* message, void* p1, void* p2) {
    const std::string_view name = name_of(message);
    if (name == "gettype") {
        return attr.type;
    }
    if (name == "getname") {
        return attr.name;
    }
    if (name == "setmethod") {
        return set_accessor(attr, static_cast<const pvk_symbol*>(p1), p2);
    }
    if (name == "setname") {
        return set_name(attr, static_cast<pvk_symbol*>(p1));
    }
    return nullptr;
}

}  // namespace
}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

pvk_object* object_clone(pvk_object* o) {
    const Attribute* attr = attribute_from(o);
    if (attr == nullptr) {
        return nullptr;  // only attribute objects can be copied
    }
    // A copy of a class's attribute belongs to no class until it is added.
    return &make_attribute(*attr)->header;
}

void* object_method_imp(void* x, pvk_symbol* s, void* p1, void* p2, void* /*p3*/, void* /*p4*/,
                        void* /*p5*/, void* /*p6*/, void* /*p7*/, void* /*p8*/) {
    if (x == nullptr || s == nullptr) {
        return nullptr;
    }
    if (Attribute* attr = attribute_from(x)) {
        return attribute_method(*attr, s, p1, p2);
    }
    // A chain object answers; any other pointer gets null.
    void* result = nullptr;
    chain_object_method(x, s, p1, p2, &result);
    return result;
}

void freeobject(pvk_object* o) {
    if (o == nullptr) {
        return;
    }
    if (free_clock(o)) {
        return;
    }
    // An attribute a class holds goes with the class; anything else the host
    // does not know is left alone.
    free_attribute(o);
}

}  // extern "C"
