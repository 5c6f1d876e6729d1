/*
 * Turns field offsets and property text into host calls that register attributes on a class and
 * describe them. The two add functions register the attribute before returning it, and
 * install_setter works on that returned object. The property functions find the attribute by its
 * name on the class, so it has to be added first.
 */
#include "class/attribute_properties.h"

namespace {

// The host call has a fixed number of argument slots; those a message does not use are passed as
// null.
void* send_to_attribute(pvk_object* attr, const char* message, void* first, void* second) {
    return object_method_imp(attr, gensym(message), first, second, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
}

}  // namespace

pvk_object* add_field_attribute(pvk_class* c, const char* name, const char* type, int64_t offset) {
    pvk_object* attr = attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset);
    class_addattr(c, attr);
    return attr;
}

pvk_object* add_array_attribute(pvk_class* c, const char* name, const char* type, int64_t size,
                                int64_t offset) {
    pvk_object* attr =
        attr_offset_array_new(name, gensym(type), size, 0, nullptr, nullptr, 0, offset);
    class_addattr(c, attr);
    return attr;
}

void install_setter(pvk_object* attr, pvk_method setter) {
    // The null method under "get" supplies no getter; only the "set" message carries a function.
    send_to_attribute(attr, "setmethod", gensym("get"), nullptr);
    send_to_attribute(attr, "setmethod", gensym("set"), reinterpret_cast<void*>(setter));
}

void set_own_type_property(pvk_class* c, const char* attrname, const char* propname,
                           const char* text) {
    // Asking the attribute for its type lets one function serve "1" for a char and "-70. 6." for a
    // float64 pair.
    pvk_object* attr = class_attr_get(c, gensym(attrname));
    auto* type = static_cast<pvk_symbol*>(send_to_attribute(attr, "gettype", nullptr, nullptr));
    class_attr_addattr_parse(c, attrname, propname, type, 0, text);
}

void set_long_property(pvk_class* c, const char* attrname, const char* propname, const char* text) {
    class_attr_addattr_parse(c, attrname, propname, gensym("long"), 0, text);
}

void set_symbol_property(pvk_class* c, const char* attrname, const char* propname,
                         const char* text) {
    class_attr_addattr_parse(c, attrname, propname, gensym("symbol"), 0, text);
}

void set_atom_property(pvk_class* c, const char* attrname, const char* propname, const char* text) {
    class_attr_addattr_parse(c, attrname, propname, gensym("atom"), 0, text);
}

void set_label(pvk_class* c, const char* attrname, const char* text) {
    // gensym_tr already returns a symbol, so it goes in through the "s" format instead of being
    // parsed from text.
    class_attr_addattr_format(c, attrname, "label", gensym("symbol"), 0, "s", gensym_tr(text));
}

void begin_sticky_category(pvk_class* c, const char* text) {
    pvk_object* category = attribute_new_parse("category", nullptr, 0, text);
    class_sticky(c, gensym("sticky_attr"), gensym("category"), category);
}

void end_sticky_category(pvk_class* c) {
    // These two names must match those in begin_sticky_category, or the category would stay in
    // force for later attributes.
    class_sticky_clear(c, gensym("sticky_attr"), gensym("category"));
}
