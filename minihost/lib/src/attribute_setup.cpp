// Making attribute objects and setting their properties and filters.
#include <cmath>
#include <cstdarg>
#include <string_view>

#include "attribute.hpp"
#include "class_record.hpp"
#include "host_calls.hpp"
#include "names.hpp"
#include "value_text.hpp"

namespace minihost::detail {
namespace {

// Shared by the two field constructors. It checks only what can be judged without a class; whether
// the field fits in the record is tested at each read or write, once the attribute has an owner.
// On bad arguments it answers null without a refusal.
pvk_object* make_field_attribute(const char* name, pvk_symbol* type, int64_t size,
                                 pvk_method getter, pvk_method setter, int64_t count_offset,
                                 int64_t offset) {
    if (!has_text(name) || type == nullptr || size < 1 || offset < 0 || count_offset < 0) {
        return nullptr;
    }
    Attribute prototype;
    prototype.name = gensym(name);
    prototype.type = type;
    prototype.getter = getter;
    prototype.setter = setter;
    prototype.storage = AttributeStorage::field;
    prototype.offset = offset;
    prototype.size = size;
    prototype.count_offset = count_offset;
    // The module gets the address of the header, not of the attribute, and attribute_from maps it
    // back.
    return &make_attribute(prototype)->header;
}

// The type a property's text is read as: the one given, else the
// attribute's own for its defaults, else each word as it reads.
pvk_symbol* property_type(const Attribute& attr, std::string_view property, pvk_symbol* given) {
    // For a float64 attribute and no given type, the text of "default" is read as float64, while
    // that of any other property except "defaultname" is read as "atom".
    if (given != nullptr) {
        return given;
    }
    if (property == "default" || property == "defaultname") {
        return attr.type;
    }
    return gensym("atom");
}

// The class's attribute of that name; null, with `call` refused, when there is
// none.
Attribute* named_class_attribute(const char* call, pvk_class* c, const char* attrname) {
    ClassRecord* record = class_for(call, c);
    if (record == nullptr) {
        return nullptr;
    }
    // A null or empty name skips the lookup and ends in the same refusal as a name the class does
    // not have.
    Attribute* attr = has_text(attrname) ? find_attribute(*record, gensym(attrname)) : nullptr;
    if (attr == nullptr) {
        refuse(call, "unknown attribute " + quoted(attrname != nullptr ? attrname : ""));
    }
    return attr;
}

// Accepts one or more of the four letters, so "lds" passes while an empty format or "lx" does not.
bool known_format(std::string_view format) {
    if (format.empty()) {
        return false;
    }
    for (char letter : format) {
        if (letter != 's' && letter != 'l' && letter != 'd' && letter != 'f') {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

pvk_object* attr_offset_new(const char* name, pvk_symbol* type, int64_t /*flags*/,
                            pvk_method getter, pvk_method setter, int64_t offset) {
    // One value and no count field, so a read always yields exactly one atom.
    return make_field_attribute(name, type, 1, getter, setter, 0, offset);
}

pvk_object* attr_offset_array_new(const char* name, pvk_symbol* type, int64_t size,
                                  int64_t /*flags*/, pvk_method getter, pvk_method setter,
                                  int64_t count_offset, int64_t offset) {
    return make_field_attribute(name, type, size, getter, setter, count_offset, offset);
}

pvk_err class_attr_addattr_parse(pvk_class* c, const char* attrname, const char* propname,
                                 pvk_symbol* type, int64_t /*flags*/, const char* text) {
    const char* call = "class_attr_addattr_parse";
    if (!has_text(propname) || text == nullptr) {
        refuse(call, text == nullptr ? "no text" : "no property name");
        return PVK_ERR_INVALID_PTR;
    }
    Attribute* attr = named_class_attribute(call, c, attrname);
    if (attr == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    pvk_symbol* as = property_type(*attr, propname, type);
    // The same type decides how the text is parsed and is recorded with the property. A second
    // call with the same property name replaces the value rather than adding to it.
    set_property(*attr, gensym(propname), as, parse_values(text, as));
    return PVK_ERR_NONE;
}

pvk_err class_attr_addattr_format(pvk_class* c, const char* attrname, const char* propname,
                                  pvk_symbol* type, int64_t /*flags*/, const char* format, ...) {
    const char* call = "class_attr_addattr_format";
    if (!has_text(propname) || format == nullptr) {
        refuse(call, format == nullptr ? "no format" : "no property name");
        return PVK_ERR_INVALID_PTR;
    }
    Attribute* attr = named_class_attribute(call, c, attrname);
    if (attr == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    // Checked whole before any value is read: an unknown letter would read
    // the arguments as the wrong types.
    if (!known_format(format)) {
        refuse(call, "unknown format " + quoted(format));
        return PVK_ERR_GENERIC;
    }
    minihost::Atoms values;
    bool complete = true;
    va_list args;
    va_start(args, format);
    // Each letter takes one argument: "lds" reads an int64_t, a double and a symbol pointer. A
    // plain int for 'l' would be the wrong type for va_arg, so callers must pass 64 bits. 'd' and
    // 'f' read alike, because a float is promoted to double in a variadic call.
    for (const char* letter = format; *letter != '\0'; ++letter) {
        if (*letter == 's') {
            pvk_symbol* s = va_arg(args, pvk_symbol*);
            // Remembered rather than returned on the spot, so that va_end runs on every path out
            // of the loop. The refusal below then leaves the property as it was.
            complete = complete && s != nullptr;
            pvk_atom a{};
            a.type = PVK_ARG_SYMBOL;
            a.value.s = s;
            values.push_back(a);
        } else if (*letter == 'l') {
            values.push_back(minihost::long_atom(va_arg(args, int64_t)));
        } else {
            values.push_back(minihost::float_atom(va_arg(args, double)));
        }
    }
    va_end(args);
    if (!complete) {
        refuse(call, "a null symbol among the values");
        return PVK_ERR_INVALID_PTR;
    }
    set_property(*attr, gensym(propname), property_type(*attr, propname, type), std::move(values));
    return PVK_ERR_NONE;
}

pvk_object* attribute_new_parse(const char* name, pvk_symbol* type, int64_t /*flags*/,
                                const char* text) {
    if (!has_text(name) || text == nullptr) {
        return nullptr;
    }
    Attribute prototype;
    prototype.name = gensym(name);
    prototype.type = type != nullptr ? type : gensym("atom");
    // The values live in the attribute itself, so it can be read without an owner class, and store
    // answers PVK_ERR_GENERIC for it.
    prototype.storage = AttributeStorage::value;
    prototype.value = parse_values(text, type);
    // Here the size follows from the text, unlike a field attribute, whose size is given by the
    // caller and is at least 1.
    prototype.size = static_cast<int64_t>(prototype.value.size());
    return &make_attribute(prototype)->header;
}

pvk_err attr_addfilter_clip(pvk_object* attr, double min, double max, int64_t usemin,
                            int64_t usemax) {
    const char* call = "attr_addfilter_clip";
    Attribute* a = object_for<Attribute>(call, attr, ObjectKind::attribute, "an attribute");
    if (a == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    const bool use_min = usemin != 0;
    const bool use_max = usemax != 0;
    // A bound matters only when its flag is set, so a NaN in an unused one is accepted. A NaN in
    // use would never compare true and so would clip nothing. With min 5 and max 1, `clipped`
    // would turn 3 into 5, which is above the maximum. Equal bounds are allowed and force each
    // number to that value.
    if ((use_min && std::isnan(min)) || (use_max && std::isnan(max)) ||
        (use_min && use_max && min > max)) {
        refuse(call, "no value could pass such bounds");
        return PVK_ERR_GENERIC;
    }
    // Replaces any earlier filter as a whole. With both flags 0 the filter still exists: numbers
    // pass unchanged, but apply_filters turns symbols into 0.
    a->clip = ClipFilter{min, max, use_min, use_max};
    return PVK_ERR_NONE;
}

}  // extern "C"
