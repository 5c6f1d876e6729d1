// Class set-up during start-up: classes, their messages and attributes, the
// sticky properties in force, the box attributes and registration.
#include <cstdarg>
#include <memory>
#include <utility>
#include <vector>

#include "attribute.hpp"
#include "class_record.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"
#include "names.hpp"

namespace minihost::detail {
namespace {

// A type list that never ends would read past the caller's arguments; no
// routine of the host takes this many.
constexpr int most_argument_types = 32;

// Collects the 64-bit types up to PVK_ARG_NONE, which is read but not stored. The caller owns the
// va_start and va_end around this call and must not read from its list afterwards, since the
// position is then unspecified.
std::vector<int64_t> read_type_list(va_list args) {
    std::vector<int64_t> types;
    // The next argument is fetched before the size is tested, so a full list of 32 types still has
    // its terminator read as a 33rd value and dropped.
    for (int64_t type = va_arg(args, int64_t);
         type != PVK_ARG_NONE && types.size() < most_argument_types; type = va_arg(args, int64_t)) {
        types.push_back(type);
    }
    return types;
}

// Class pointer and attribute name, both known; otherwise null, and `call`
// refused.
Attribute* class_attribute(const char* call, pvk_class* c, const pvk_symbol* name) {
    ClassRecord* record = class_for(call, c);
    if (record == nullptr) {
        return nullptr;
    }
    Attribute* attr = find_attribute(*record, name);
    if (attr == nullptr) {
        refuse(call, "unknown attribute " + quoted(name_of(name)));
    }
    return attr;
}

// An attribute of the same name that the class already has is left as it is, which lets
// jbox_initclass run again without making duplicates. The new attribute goes straight into the
// list, not through class_addattr, so sticky properties in force are not applied to it.
void add_box_attribute(ClassRecord& c, const char* name, AttributeStorage storage) {
    if (find_attribute(c, gensym(name)) != nullptr) {
        return;
    }
    Attribute prototype;
    prototype.name = gensym(name);
    prototype.type = gensym("float64");
    prototype.storage = storage;
    // Four numbers: x, y, width and height, in the order rect_atoms writes them.
    prototype.size = 4;
    Attribute* attr = make_attribute(prototype);
    // With an owner set, class_addattr refuses this attribute if it is offered to a class again.
    attr->owner = &c;
    c.attributes.push_back(attr);
}

}  // namespace
}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

// Makes the record and hands it to add_class. The menu routine, the type and the trailing
// arguments are ignored. A null destructor is accepted, a null creator is not, and the size must
// at least cover the object header.
pvk_class* class_new(const char* name, pvk_method creator, pvk_method destructor, int64_t size,
                     pvk_method /*menu*/, int64_t /*type*/, ...) {
    if (!has_text(name) || creator == nullptr || size < static_cast<int64_t>(sizeof(pvk_object))) {
        // The tests run in the same order as in the condition above, so the message names the
        // first one that failed.
        refuse("class_new", !has_text(name)      ? "no class name"
                            : creator == nullptr ? "no creation routine"
                                                 : "the record is smaller than an object header");
        return nullptr;
    }
    auto record = std::make_unique<ClassRecord>();
    record->name = name;
    record->creator = creator;
    record->destructor = destructor;
    record->size = size;
    // The handle is a member of the record, so the returned pointer is good only as long as that
    // record stays where it is.
    return &add_class(std::move(record))->handle;
}

// Both pointers are checked before the variable arguments are touched, so a refused call leaves
// the class unchanged. A message name has one entry per class: defining "bang" twice keeps one
// method, with the second routine and the second type list.
pvk_err class_addmethod(pvk_class* c, pvk_method m, const char* name, ...) {
    const char* call = "class_addmethod";
    ClassRecord* record = class_for(call, c);
    if (record == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (m == nullptr || !has_text(name)) {
        refuse(call, m == nullptr ? "no routine" : "no message name");
        return PVK_ERR_INVALID_PTR;
    }
    va_list args;
    va_start(args, name);
    std::vector<int64_t> types = read_type_list(args);
    va_end(args);
    pvk_symbol* symbol = gensym(name);
    // Names are compared as symbol pointers, which works because both sides come from gensym.
    for (Method& existing : record->methods) {
        if (existing.name == symbol) {
            // A second definition replaces the first where it stands.
            existing.routine = m;
            // The list is moved away here, so the function has to return before the push_back
            // below could use it.
            existing.types = std::move(types);
            return PVK_ERR_NONE;
        }
    }
    record->methods.push_back({symbol, m, std::move(types)});
    return PVK_ERR_NONE;
}

// Takes a free-standing attribute into the class: it must have no owner yet, and its name must be
// new to the class. Any refusal comes before the first change, so the attribute and the class stay
// as they were.
pvk_err class_addattr(pvk_class* c, pvk_object* attr) {
    const char* call = "class_addattr";
    ClassRecord* record = class_for(call, c);
    if (record == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    Attribute* a = object_for<Attribute>(call, attr, ObjectKind::attribute, "an attribute");
    if (a == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (a->owner != nullptr || a->name == nullptr || find_attribute(*record, a->name) != nullptr) {
        refuse(call, a->owner != nullptr ? "the attribute belongs to a class already"
                                         : "the class has an attribute named " +
                                               quoted(name_of(a->name)) + " already");
        return PVK_ERR_GENERIC;
    }
    // Sticky properties reach an attribute only at this moment. With attribute A added, then
    // class_sticky, then B, then class_sticky_clear, then C, only B receives the property, and
    // clearing does not take it away from B.
    for (const StickyProperty& sticky : record->sticky) {
        set_property(*a, sticky.property, sticky.type, sticky.value);
    }
    a->owner = record;
    record->attributes.push_back(a);
    return PVK_ERR_NONE;
}

pvk_object* class_attr_get(pvk_class* c, pvk_symbol* name) {
    Attribute* a = class_attribute("class_attr_get", c, name);
    return a != nullptr ? &a->header : nullptr;
}

// Puts a property in force for attributes added later; those already in the class are not
// revisited. Entries are keyed by sticky name and property name together, so one sticky name can
// hold several properties, while repeating a pair overwrites its type and value.
void class_sticky(pvk_class* c, pvk_symbol* stickyname, pvk_symbol* s, pvk_object* o) {
    const char* call = "class_sticky";
    ClassRecord* record = class_for(call, c);
    if (record == nullptr) {
        return;
    }
    const Attribute* property =
        object_for<Attribute>(call, o, ObjectKind::attribute, "a free-standing attribute");
    if (property == nullptr) {
        return;
    }
    if (stickyname == nullptr || s == nullptr || property->storage != AttributeStorage::value) {
        refuse(call, stickyname == nullptr || s == nullptr
                         ? "no sticky or property name"
                         : "the property's attribute holds no value of its own");
        return;
    }
    // The value is copied: the property's attribute stays the caller's.
    for (StickyProperty& existing : record->sticky) {
        if (existing.sticky_name == stickyname && existing.property == s) {
            existing.type = property->type;
            existing.value = property->value;
            return;
        }
    }
    record->sticky.push_back({stickyname, s, property->type, property->value});
}

// Ends properties for attributes still to be added. If a sticky name holds properties p and q,
// passing p leaves q in force and passing null ends both. A name that matches nothing is no error.
void class_sticky_clear(pvk_class* c, pvk_symbol* stickyname, pvk_symbol* s) {
    const char* call = "class_sticky_clear";
    ClassRecord* record = class_for(call, c);
    if (record == nullptr) {
        return;
    }
    if (stickyname == nullptr) {
        refuse(call, "no sticky name");
        return;
    }
    // Without a property name every property of the sticky name ends.
    std::erase_if(record->sticky, [&](const StickyProperty& p) {
        return p.sticky_name == stickyname && (s == nullptr || p.property == s);
    });
}

// Checks its arguments and changes nothing. PVK_ERR_NOT_FOUND covers an unknown class as well as
// an unknown attribute.
pvk_err class_attr_dynamiccolor_init(pvk_class* c, pvk_symbol* attrname, int64_t /*flags*/) {
    const char* call = "class_attr_dynamiccolor_init";
    Attribute* a = class_attribute(call, c, attrname);
    if (a == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    if (a->type != gensym("float64") || a->size != 4) {
        // Only colours follow the colour scheme.
        refuse(call, "attribute " + quoted(name_of(attrname)) + " is no colour");
        return PVK_ERR_GENERIC;
    }
    // The colour scheme never changes here, so a colour that follows it
    // needs no mark.
    return PVK_ERR_NONE;
}

// Marks the class as a box and makes sure that it has both rectangles and a default patching size.
// Calling it again adds nothing.
void jbox_initclass(pvk_class* c, int64_t /*flags*/) {
    ClassRecord* record = class_for("jbox_initclass", c);
    if (record == nullptr) {
        return;
    }
    record->box = true;
    add_box_attribute(*record, "patching_rect", AttributeStorage::patching_rect);
    add_box_attribute(*record, "presentation_rect", AttributeStorage::presentation_rect);
    // Cannot be null: add_box_attribute has either found this attribute or just added it.
    Attribute* patching = find_attribute(*record, gensym("patching_rect"));
    // A default that is already present wins over the computed one.
    if (find_property(*patching, "default") == nullptr) {
        const pvk_rect r = default_patching_rect(*record);
        set_property(*patching, gensym("default"), gensym("float64"), rect_atoms(r));
    }
}

// Only the class is checked here; the name space is passed on as it came, and the result is that
// of register_class.
pvk_err class_register(pvk_symbol* name_space, pvk_class* c) {
    ClassRecord* record = class_for("class_register", c);
    if (record == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    return register_class(name_space, *record);
}

}  // extern "C"
