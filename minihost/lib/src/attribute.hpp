// Attribute objects and the host's attribute system: properties, clip
// filters, and getting and setting values through accessors or the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "minihost/minihost.hpp"

namespace minihost::detail {

struct ClassRecord;
struct RecordInfo;

// Where an attribute's value lives.
enum class AttributeStorage {
    field,              // in the instance record at `offset`
    patching_rect,      // in the host's box state
    presentation_rect,  // in the host's box state
    value,              // in the attribute object itself (free-standing)
};

struct PropertyValue {
    pvk_symbol* name = nullptr;
    pvk_symbol* type = nullptr;
    Atoms value;
};

struct ClipFilter {
    double min = 0, max = 0;
    bool use_min = false, use_max = false;
};

struct Attribute {
    pvk_object header{};  // what the module holds
    pvk_symbol* name = nullptr;
    pvk_symbol* type = nullptr;
    pvk_method getter = nullptr;  // null: the host's own
    pvk_method setter = nullptr;  // null: the host's own
    AttributeStorage storage = AttributeStorage::field;
    int64_t offset = 0;
    int64_t size = 1;
    int64_t count_offset = 0;               // non-zero: a "long" field holding the count in use
    Atoms value;                            // storage `value`
    std::vector<PropertyValue> properties;  // in the order first set
    std::optional<ClipFilter> clip;
    ClassRecord* owner = nullptr;  // the class that holds it, once added
};

// The rectangles every box has, kept in the host's box state.
inline bool is_box_rect(const Attribute& attr) {
    return attr.storage == AttributeStorage::patching_rect ||
           attr.storage == AttributeStorage::presentation_rect;
}

// Makes an attribute object the host keeps until it is freed or the process
// ends; a class only refers to it.
Attribute* make_attribute(const Attribute& prototype);
// The attribute behind a host object pointer, or null.
Attribute* attribute_from(const void* object);
// Frees an attribute no class holds; false when it is not such an object.
bool free_attribute(const void* object);

// Sets a property, replacing an earlier value in its place.
void set_property(Attribute& attr, pvk_symbol* name, pvk_symbol* type, Atoms value);
const Atoms* find_property(const Attribute& attr, std::string_view name);
// A property read as a switch: set and its first value non-zero.
bool property_on(const Attribute& attr, std::string_view name);

// Applies the clip filter to every number of `values`.
void apply_filters(const Attribute& attr, Atoms& values);

// The value through the get accessor, or the host's own getter.
pvk_err attribute_get(void* record, const Attribute& attr, Atoms& out);
// The same into `capacity` atoms at `out`, without allocating: `count` is
// the number of values the attribute has, which may exceed `capacity`.
// `info` is what the host knows of `record`.
pvk_err attribute_get_into(void* record, const RecordInfo& info, const Attribute& attr,
                           pvk_atom* out, int64_t capacity, int64_t& count);
// The host's own store, without filters or accessor: what a set accessor
// of the host (the colour setter) writes through.
pvk_err attribute_store(void* record, const Attribute& attr, const Atoms& in);
// Filters, then the set accessor, or the host's own store.
pvk_err attribute_set(void* record, const Attribute& attr, const Atoms& in);

}  // namespace minihost::detail
