// Helpers that make class attributes and set their properties the way the
// host's attribute system expects them, so the attribute table reads as a
// list of properties.
#pragma once

#include <cstdint>

#include "pavok.h"

// Makes an attribute of one value backed by the field at `offset` and adds it
// to the class.
pvk_object* add_field_attribute(pvk_class* c, const char* name, const char* type, int64_t offset);
// The same for `size` values.
pvk_object* add_array_attribute(pvk_class* c, const char* name, const char* type, int64_t size,
                                int64_t offset);

// Installs a set accessor; the host's own getter stays.
void install_setter(pvk_object* attr, pvk_method setter);

// "default" and "defaultname": parsed with the attribute's own type, as the
// attribute object itself answers it.
void set_own_type_property(pvk_class* c, const char* attrname, const char* propname,
                           const char* text);
// "save", "paint", "order", "invisible".
void set_long_property(pvk_class* c, const char* attrname, const char* propname, const char* text);
// "style", "category", "alias", "dynamiccolor_default".
void set_symbol_property(pvk_class* c, const char* attrname, const char* propname,
                         const char* text);
// "enumvals": each word becomes one value.
void set_atom_property(pvk_class* c, const char* attrname, const char* propname, const char* text);
// "label": the translated symbol of the text.
void set_label(pvk_class* c, const char* attrname, const char* text);

// Every attribute added until the category ends gets this category.
void begin_sticky_category(pvk_class* c, const char* text);
void end_sticky_category(pvk_class* c);
