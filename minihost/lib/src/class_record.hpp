// The host's class records: messages, attributes, sticky properties and the
// name spaces classes are registered in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attribute.hpp"
#include "minihost/minihost.hpp"

namespace minihost::detail {

struct Method {
    pvk_symbol* name = nullptr;
    pvk_method routine = nullptr;
    std::vector<int64_t> types;
};

struct StickyProperty {
    pvk_symbol* sticky_name = nullptr;
    pvk_symbol* property = nullptr;
    pvk_symbol* type = nullptr;
    Atoms value;
};

struct ClassRecord {
    pvk_class handle{};  // what the module holds; handle.host points here
    std::string name;
    pvk_method creator = nullptr;
    pvk_method destructor = nullptr;
    int64_t size = 0;
    std::vector<Method> methods;         // registration order
    std::vector<Attribute*> attributes;  // registration order
    std::vector<StickyProperty> sticky;  // in force for attributes added now
    std::string name_space;              // "" until registered
    bool box = false;                    // jbox_initclass
};

// Keeps a new class until the process ends and points its handle at it.
ClassRecord* add_class(std::unique_ptr<ClassRecord> record);
// Puts a class in a name space; refuses a name another class holds there.
pvk_err register_class(pvk_symbol* name_space, ClassRecord& c);

// The class behind a module's class pointer, or null.
ClassRecord* class_from(const pvk_class* c);
// The same, refusing `call` for any other pointer.
ClassRecord* class_for(const char* call, const pvk_class* c);
// The class registered under `name` in `name_space`, or null.
ClassRecord* registered_class(std::string_view name_space, std::string_view name);

const Method* find_method(const ClassRecord& c, const pvk_symbol* name);
Attribute* find_attribute(const ClassRecord& c, const pvk_symbol* name);
// Follows "alias" to the attribute named, within the class.
Attribute* resolve_alias(const ClassRecord& c, Attribute* attr);

// The class's patching_rect default, or the host's when it has none.
pvk_rect default_patching_rect(const ClassRecord& c);

}  // namespace minihost::detail
