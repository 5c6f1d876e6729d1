// Messages to host objects by name, copies and destruction of host objects.
#include <string_view>

#include "attribute.hpp"
#include "chain_object.hpp"
#include "class_record.hpp"
#include "host_calls.hpp"
#include "names.hpp"
#include "scheduler.hpp"

namespace minihost::detail {
namespace {

// "setmethod" with "get" or "set" and a routine; a null routine brings back
// the host's own accessor.
void* set_accessor(Attribute& attr, const pvk_symbol* which, void* routine) {
    auto method = reinterpret_cast<pvk_method>(routine);
    if (which != nullptr && which == gensym("get")) {
        attr.getter = method;
    } else if (which != nullptr && which == gensym("set")) {
        attr.setter = method;
    } else {
        refuse("object_method_imp",
               "\"setmethod\" takes \"get\" or \"set\", not " + quoted(name_of(which)));
    }
    return nullptr;
}

// "setname": refused when the attribute's class holds another of that name.
void* set_name(Attribute& attr, pvk_symbol* name) {
    if (!has_name(name)) {
        refuse("object_method_imp", "\"setname\" needs a name");
        return nullptr;
    }
    if (attr.owner != nullptr) {
        const Attribute* holder = find_attribute(*attr.owner, name);
        if (holder != nullptr && holder != &attr) {
            refuse("object_method_imp",
                   "the class has another attribute named " + quoted(name_of(name)));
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
    refuse("object_method_imp", "an attribute answers no message " + quoted(name));
    return nullptr;
}

}  // namespace
}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

pvk_object* object_clone(pvk_object* o) {
    if (!called_from("object_clone", main_thread)) {
        return nullptr;
    }
    // Only attribute objects can be copied.
    const Attribute* attr =
        object_for<Attribute>("object_clone", o, ObjectKind::attribute, "an attribute");
    if (attr == nullptr) {
        return nullptr;
    }
    // A copy of a class's attribute belongs to no class until it is added.
    return &make_attribute(*attr)->header;
}

void* object_method_imp(void* x, pvk_symbol* s, void* p1, void* p2, void* /*p3*/, void* /*p4*/,
                        void* /*p5*/, void* /*p6*/, void* /*p7*/, void* /*p8*/) {
    const char* call = "object_method_imp";
    if (!called_from(call, main_thread)) {
        return nullptr;
    }
    if (s == nullptr) {
        refuse(call, "no message name");
        return nullptr;
    }
    if (Attribute* attr = attribute_from(x)) {
        return attribute_method(*attr, s, p1, p2);
    }
    // A chain object answers; any other pointer gets null.
    void* result = nullptr;
    if (!chain_object_method(x, s, p1, p2, &result)) {
        refuse(call, not_a("an attribute or an audio chain", x));
    }
    return result;
}

void freeobject(pvk_object* o) {
    const char* call = "freeobject";
    if (!called_from(call, main_thread)) {
        return;
    }
    if (o == nullptr || free_clock(o)) {
        return;
    }
    // An attribute a class holds goes with the class; anything else the host
    // does not know is left alone.
    if (free_attribute(o)) {
        return;
    }
    if (attribute_from(o) != nullptr) {
        refuse(call, "the attribute belongs to a class");
        return;
    }
    refuse(call, not_a("a clock or an attribute", o));
}

}  // extern "C"
