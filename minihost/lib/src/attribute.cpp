/*
 * Reads and writes attribute values kept in an instance record, in the host's box state or in the
 * attribute itself, and manages attribute objects with their properties and clip filters. A get
 * uses the get accessor if there is one; otherwise read_values picks the storage and hands each
 * value to a callback, which lets one path serve both a growing vector and a fixed array. A set
 * copies the values, clips the copy, then calls the set accessor or store. Raw field access first
 * passes field_in_record, which needs the attribute to be owned by the record's class.
 */
#include "attribute.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "class_record.hpp"
#include "field_access.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"
#include "names.hpp"
#include "object_table.hpp"

namespace minihost::detail {
namespace {

// How a field-backed attribute stores one value.
enum class FieldKind { unsigned_byte, int32, float64, symbol, unsupported };

// The type is matched by its text. A type outside these four makes read_field and write_field
// answer PVK_ERR_INVALID_PTR before they touch the record.
FieldKind field_kind(const Attribute& attr) {
    const std::string_view type = name_of(attr.type);
    if (type == "char") {
        return FieldKind::unsigned_byte;
    }
    if (type == "long") {
        return FieldKind::int32;  // as on the 64-bit production platform
    }
    if (type == "float64") {
        return FieldKind::float64;
    }
    if (type == "symbol") {
        return FieldKind::symbol;
    }
    return FieldKind::unsupported;
}

// Bytes per value, which is also the distance between neighbours in an array field. The 0 for
// unsupported is never used as a step, since field_in_record turns that kind away first.
int64_t field_width(FieldKind kind) {
    switch (kind) {
        case FieldKind::unsigned_byte:
            return 1;
        case FieldKind::int32:
            return 4;
        case FieldKind::float64:
            return 8;
        case FieldKind::symbol:
            return static_cast<int64_t>(sizeof(pvk_symbol*));
        case FieldKind::unsupported:
            break;
    }
    return 0;
}

// A record of the attribute's class, checked to hold the attribute's fields.
bool field_in_record(const RecordInfo& info, const Attribute& attr, FieldKind kind) {
    // An offset means something only in records of the class that holds the attribute, so an
    // attribute not yet added to a class, or a record of another class, fails here.
    if (attr.owner == nullptr || info.cls != attr.owner || kind == FieldKind::unsupported) {
        return false;
    }
    // One past the last byte of the whole array, not just of the part in use: four float64 values
    // at offset 16 end at 16 + 4 * 8 = 48, so the record must have at least 48 bytes.
    const int64_t end = attr.offset + attr.size * field_width(kind);
    // The count is a 4-byte integer and must lie inside the record too. Offset 0 stands for no
    // count field, so it needs no room.
    const bool count_fits = attr.count_offset == 0 ||
                            (attr.count_offset > 0 && attr.count_offset + 4 <= attr.owner->size);
    return attr.offset >= 0 && attr.size >= 0 && end <= attr.owner->size && count_fits;
}

int64_t count_in_use(const void* record, const Attribute& attr) {
    if (attr.count_offset == 0) {
        return attr.size;
    }
    const int64_t count = load_field<int32_t>(record, attr.count_offset);
    // The count comes out of the record and may hold anything. Clamping keeps the loop in
    // read_field within the range that field_in_record checked: with size 4, a count of 9 reads as
    // 4 and -1 reads as 0.
    return std::clamp<int64_t>(count, 0, attr.size);
}

pvk_atom symbol_value(pvk_symbol* s) {
    pvk_atom a{};
    a.type = PVK_ARG_SYMBOL;
    // The field may still hold null; the atom then carries a symbol from gensym instead of the
    // null pointer.
    a.value.s = s != nullptr ? s : gensym("");
    return a;
}

// Hands each value of a field to put(atom), in order.
template <typename Put>
pvk_err read_field(const void* record, const RecordInfo& info, const Attribute& attr, Put&& put) {
    const FieldKind kind = field_kind(attr);
    // Checked before the first value, so on this error put has not been called at all.
    if (!field_in_record(info, attr, kind)) {
        return PVK_ERR_INVALID_PTR;
    }
    const int64_t width = field_width(kind);
    for (int64_t i = 0, n = count_in_use(record, attr); i < n; ++i) {
        const int64_t at = attr.offset + i * width;
        switch (kind) {
            case FieldKind::unsigned_byte:
                // Loaded as unsigned, so a stored byte of 200 comes back as 200 and not as -56.
                put(long_atom(load_field<uint8_t>(record, at)));
                break;
            case FieldKind::int32:
                put(long_atom(load_field<int32_t>(record, at)));
                break;
            case FieldKind::float64:
                put(float_atom(load_field<double>(record, at)));
                break;
            case FieldKind::symbol:
                put(symbol_value(load_field<pvk_symbol*>(record, at)));
                break;
            case FieldKind::unsupported:
                break;
        }
    }
    return PVK_ERR_NONE;
}

pvk_err write_field(void* record, const RecordInfo& info, const Attribute& attr, const Atoms& in) {
    const FieldKind kind = field_kind(attr);
    if (!field_in_record(info, attr, kind)) {
        return PVK_ERR_INVALID_PTR;
    }
    const int64_t width = field_width(kind);
    // Surplus values are ignored, and with too few the remaining elements keep their old contents.
    // Two values for an attribute of size 4 replace elements 0 and 1 only.
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(in.size()), attr.size);
    for (int64_t i = 0; i < n; ++i) {
        const pvk_atom& a = in[static_cast<size_t>(i)];
        const int64_t at = attr.offset + i * width;
        switch (kind) {
            case FieldKind::unsigned_byte:
                // Only the low 8 bits are kept, so 300 is stored as 44. Limits come from the clip
                // filter, which attribute_set applies before it gets here.
                store_field<uint8_t>(record, at, static_cast<uint8_t>(atom_getlong(&a)));
                break;
            case FieldKind::int32:
                store_field<int32_t>(record, at, static_cast<int32_t>(atom_getlong(&a)));
                break;
            case FieldKind::float64:
                store_field<double>(record, at, atom_getfloat(&a));
                break;
            case FieldKind::symbol:
                // A number, or a null symbol, leaves this element as it was; the element still
                // counts towards n below.
                if (a.type == PVK_ARG_SYMBOL && a.value.s != nullptr) {
                    store_field<pvk_symbol*>(record, at, a.value.s);
                }
                break;
            case FieldKind::unsupported:
                break;
        }
    }
    // The count follows the values given, so later reads stop there. An empty list sets it to 0:
    // the attribute then reads as empty although the old elements are still in the record.
    if (attr.count_offset != 0) {
        store_field<int32_t>(record, attr.count_offset, static_cast<int32_t>(n));
    }
    return PVK_ERR_NONE;
}

View rect_view(const Attribute& attr) {
    return attr.storage == AttributeStorage::patching_rect ? View::patching : View::presentation;
}

using GetAccessor = pvk_err (*)(void*, pvk_object*, int64_t*, pvk_atom**);
using SetAccessor = pvk_err (*)(void*, pvk_object*, int64_t, pvk_atom*);

// Hands each value of the attribute to put(atom), in order: through the get
// accessor, or the host's own getter.
template <typename Put>
pvk_err read_values(void* record, const RecordInfo& info, const Attribute& attr, Put&& put) {
    if (attr.getter != nullptr) {
        // The accessor fills a block from the host allocator, which the host
        // releases after copying.
        int64_t argc = 0;
        // Starts as null so that an accessor which sets nothing leaves no block to read or
        // release, whatever it did to argc.
        pvk_atom* argv = nullptr;
        auto get = reinterpret_cast<GetAccessor>(attr.getter);
        const pvk_err result = get(record, const_cast<pvk_object*>(&attr.header), &argc, &argv);
        for (int64_t i = 0; argv != nullptr && i < argc; ++i) {
            put(argv[i]);
        }
        // Done whatever the accessor answered: a block delivered along with an error code is still
        // copied and released, and the code is returned afterwards.
        if (argv != nullptr) {
            free_block(argv);
        }
        return result;
    }
    switch (attr.storage) {
        case AttributeStorage::field:
            return read_field(record, info, attr, put);
        case AttributeStorage::patching_rect:
        case AttributeStorage::presentation_rect: {
            // The rectangles belong to a box, so a record the host knows without a box has none to
            // read.
            if (info.box == nullptr) {
                return PVK_ERR_INVALID_PTR;
            }
            const pvk_rect r = box_rect(*info.box, rect_view(attr));
            for (double v : {r.x, r.y, r.width, r.height}) {
                put(float_atom(v));
            }
            return PVK_ERR_NONE;
        }
        case AttributeStorage::value:
            for (const pvk_atom& a : attr.value) {
                put(a);
            }
            return PVK_ERR_NONE;
    }
    return PVK_ERR_GENERIC;
}

pvk_err store(void* record, const RecordInfo& info, const Attribute& attr, const Atoms& in) {
    switch (attr.storage) {
        case AttributeStorage::field:
            return write_field(record, info, attr, in);
        case AttributeStorage::patching_rect:
        case AttributeStorage::presentation_rect: {
            if (info.box == nullptr) {
                return PVK_ERR_INVALID_PTR;
            }
            // Values given replace the rectangle's first ones; the rest stay.
            pvk_rect r = box_rect(*info.box, rect_view(attr));
            // In the order read_values reports them. Setting {30, 40} on a rectangle at 10, 10 of
            // size 64 by 20 gives 30, 40 with the size still 64 by 20.
            double* parts[] = {&r.x, &r.y, &r.width, &r.height};
            for (size_t i = 0; i < 4 && i < in.size(); ++i) {
                *parts[i] = atom_getfloat(&in[i]);
            }
            set_box_rect(*info.box, rect_view(attr), r);
            return PVK_ERR_NONE;
        }
        case AttributeStorage::value:
            return PVK_ERR_GENERIC;  // free-standing values are fixed when made
    }
    return PVK_ERR_GENERIC;
}

double clipped(double v, const ClipFilter& clip) {
    // Needs its own case because each comparison with a NaN is false, so it would pass both tests
    // below unchanged. It still passes through when neither bound is in use.
    if (std::isnan(v)) {
        // Not a number is within no bounds: it takes the bound in force.
        return clip.use_min ? clip.min : clip.use_max ? clip.max : v;
    }
    if (clip.use_min && v < clip.min) {
        return clip.min;
    }
    if (clip.use_max && v > clip.max) {
        return clip.max;
    }
    return v;
}

}  // namespace

// Goes around the set accessor as well as the filters. An accessor that wrote its own attribute
// through attribute_set would be called again from there.
pvk_err attribute_store(void* record, const Attribute& attr, const Atoms& in) {
    std::optional<RecordInfo> info = record_info(record);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    return store(record, *info, attr, in);
}

Attribute* make_attribute(const Attribute& prototype) {
    auto* made = new Attribute(prototype);
    // Identity is not copied from the prototype: the new object gets a fresh header and no owner.
    // An inherited owner would make free_attribute refuse it and would let field access pass for a
    // class that never took it in.
    made->header = pvk_object{};
    made->owner = nullptr;
    // Registered under the address of the header, because that is the pointer the module holds and
    // passes back to attribute_from and free_attribute.
    objects().add(&made->header, ObjectKind::attribute, made);
    return made;
}

Attribute* attribute_from(const void* object) {
    return find_object<Attribute>(object, ObjectKind::attribute);
}

bool free_attribute(const void* object) {
    // The kind and owner checks and the removal from the table happen in one callback, so no
    // lookup can find the entry between them. The attribute itself is deleted when `freed` goes
    // out of scope, after its entry is gone.
    std::unique_ptr<Attribute> freed(objects().with([&](ObjectTable::Map& map) -> Attribute* {
        auto found = map.find(object);
        if (found == map.end() || found->second.kind != ObjectKind::attribute) {
            return nullptr;
        }
        auto* attr = static_cast<Attribute*>(found->second.object);
        // A class refers to this object without owning its memory, so deleting it would leave the
        // class with a dangling pointer.
        if (attr->owner != nullptr) {
            return nullptr;
        }
        map.erase(found);
        return attr;
    }));
    return freed != nullptr;
}

// Names are matched by symbol address here, but by text in find_property. A replaced property
// keeps its position, so the order stays that of first setting.
void set_property(Attribute& attr, pvk_symbol* name, pvk_symbol* type, Atoms value) {
    for (PropertyValue& p : attr.properties) {
        if (p.name == name) {
            p.type = type;
            p.value = std::move(value);
            return;
        }
    }
    attr.properties.push_back({name, type, std::move(value)});
}

// The result points into the attribute's property list. A set_property call that adds a property
// may move the list, so do not keep the pointer across one.
const Atoms* find_property(const Attribute& attr, std::string_view name) {
    for (const PropertyValue& p : attr.properties) {
        if (p.name != nullptr && name == p.name->name) {
            return &p.value;
        }
    }
    return nullptr;
}

bool property_on(const Attribute& attr, std::string_view name) {
    const Atoms* value = find_property(attr, name);
    // The first value is read as an integer: 0.5 truncates to 0 and counts as off, and so does a
    // symbol.
    return value != nullptr && !value->empty() && atom_getlong(&value->front()) != 0;
}

void apply_filters(const Attribute& attr, Atoms& values) {
    if (!attr.clip) {
        return;
    }
    for (pvk_atom& a : values) {
        if (a.type == PVK_ARG_FLOAT) {
            a.value.f = clipped(a.value.f, *attr.clip);
        } else if (a.type == PVK_ARG_LONG) {
            const double v = clipped(static_cast<double>(a.value.l), *attr.clip);
            // Written back only if clipping moved the value. Above 2^53 a double cannot hold every
            // integer, so an unconditional round trip could alter numbers that lie within the
            // bounds. With a maximum of 10, a 12 becomes 10 and stays an integer.
            if (v != static_cast<double>(a.value.l)) {
                pvk_atom bound = float_atom(v);
                a.value.l = atom_getlong(&bound);
            }
        } else {
            // A word where a number belongs is stored as 0, so it is clipped as 0.
            a = float_atom(clipped(0.0, *attr.clip));
        }
    }
}

pvk_err attribute_get(void* record, const Attribute& attr, Atoms& out) {
    std::optional<RecordInfo> info = record_info(record);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    // Cleared only once the record is known, so after an unknown record `out` still has its old
    // contents. A failing accessor can leave values in it next to the error code.
    out.clear();
    return read_values(record, *info, attr, [&](const pvk_atom& a) { out.push_back(a); });
}

pvk_err attribute_get_into(void* record, const RecordInfo& info, const Attribute& attr,
                           pvk_atom* out, int64_t capacity, int64_t& count) {
    count = 0;
    return read_values(record, info, attr, [&](const pvk_atom& a) {
        if (count < capacity) {
            out[count] = a;
        }
        // Counts past the capacity on purpose: with room for 2 and a rectangle of 4 values, two
        // atoms are written and count ends at 4, which tells the caller that values were left out.
        ++count;
    });
}

pvk_err attribute_set(void* record, const Attribute& attr, const Atoms& in) {
    std::optional<RecordInfo> info = record_info(record);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    // A copy, so the caller's list keeps its unclipped values. An accessor is handed a pointer
    // into this copy, which lasts only until the call returns.
    Atoms values = in;
    apply_filters(attr, values);
    if (attr.setter == nullptr) {
        return store(record, *info, attr, values);
    }
    auto set = reinterpret_cast<SetAccessor>(attr.setter);
    return set(record, const_cast<pvk_object*>(&attr.header), static_cast<int64_t>(values.size()),
               values.empty() ? nullptr : values.data());
}

}  // namespace minihost::detail
