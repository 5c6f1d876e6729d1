#include "attribute.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "class_record.hpp"
#include "field_access.hpp"
#include "host_box.hpp"
#include "names.hpp"

namespace minihost::detail {
namespace {

struct AttributeRegistry {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Attribute>> attributes;
};

AttributeRegistry& registry() {
    static auto* instance = new AttributeRegistry;
    return *instance;
}

// How a field-backed attribute stores one value.
enum class FieldKind { unsigned_byte, int32, float64, symbol, unsupported };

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

// The record of the attribute's class, checked to hold the attribute's fields.
bool field_in_record(const void* record, const Attribute& attr, FieldKind kind) {
    std::optional<RecordInfo> info = record_info(record);
    if (!info || attr.owner == nullptr || info->cls != attr.owner ||
        kind == FieldKind::unsupported) {
        return false;
    }
    const int64_t end = attr.offset + attr.size * field_width(kind);
    const bool count_fits = attr.count_offset == 0 ||
                            (attr.count_offset > 0 && attr.count_offset + 4 <= attr.owner->size);
    return attr.offset >= 0 && attr.size >= 0 && end <= attr.owner->size && count_fits;
}

int64_t count_in_use(const void* record, const Attribute& attr) {
    if (attr.count_offset == 0) {
        return attr.size;
    }
    const int64_t count = load_field<int32_t>(record, attr.count_offset);
    return std::clamp<int64_t>(count, 0, attr.size);
}

pvk_err read_field(const void* record, const Attribute& attr, Atoms& out) {
    const FieldKind kind = field_kind(attr);
    if (!field_in_record(record, attr, kind)) {
        return PVK_ERR_INVALID_PTR;
    }
    out.clear();
    const int64_t width = field_width(kind);
    for (int64_t i = 0, n = count_in_use(record, attr); i < n; ++i) {
        const int64_t at = attr.offset + i * width;
        switch (kind) {
            case FieldKind::unsigned_byte:
                out.push_back(long_atom(load_field<uint8_t>(record, at)));
                break;
            case FieldKind::int32:
                out.push_back(long_atom(load_field<int32_t>(record, at)));
                break;
            case FieldKind::float64:
                out.push_back(float_atom(load_field<double>(record, at)));
                break;
            case FieldKind::symbol: {
                pvk_symbol* s = load_field<pvk_symbol*>(record, at);
                pvk_atom a{};
                a.type = PVK_ARG_SYMBOL;
                a.value.s = s != nullptr ? s : gensym("");
                out.push_back(a);
                break;
            }
            case FieldKind::unsupported:
                break;
        }
    }
    return PVK_ERR_NONE;
}

pvk_err write_field(void* record, const Attribute& attr, const Atoms& in) {
    const FieldKind kind = field_kind(attr);
    if (!field_in_record(record, attr, kind)) {
        return PVK_ERR_INVALID_PTR;
    }
    const int64_t width = field_width(kind);
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(in.size()), attr.size);
    for (int64_t i = 0; i < n; ++i) {
        const pvk_atom& a = in[static_cast<size_t>(i)];
        const int64_t at = attr.offset + i * width;
        switch (kind) {
            case FieldKind::unsigned_byte:
                store_field<uint8_t>(record, at, static_cast<uint8_t>(atom_getlong(&a)));
                break;
            case FieldKind::int32:
                store_field<int32_t>(record, at, static_cast<int32_t>(atom_getlong(&a)));
                break;
            case FieldKind::float64:
                store_field<double>(record, at, atom_getfloat(&a));
                break;
            case FieldKind::symbol:
                if (a.type == PVK_ARG_SYMBOL && a.value.s != nullptr) {
                    store_field<pvk_symbol*>(record, at, a.value.s);
                }
                break;
            case FieldKind::unsupported:
                break;
        }
    }
    if (attr.count_offset != 0) {
        store_field<int32_t>(record, attr.count_offset, static_cast<int32_t>(n));
    }
    return PVK_ERR_NONE;
}

View rect_view(const Attribute& attr) {
    return attr.storage == AttributeStorage::patching_rect ? View::patching : View::presentation;
}

pvk_err read_host_value(const void* record, const Attribute& attr, Atoms& out) {
    switch (attr.storage) {
        case AttributeStorage::field:
            return read_field(record, attr, out);
        case AttributeStorage::patching_rect:
        case AttributeStorage::presentation_rect:
            if (HostBox* box = box_of(record)) {
                out = rect_atoms(box_rect(*box, rect_view(attr)));
                return PVK_ERR_NONE;
            }
            return PVK_ERR_INVALID_PTR;
        case AttributeStorage::value:
            out = attr.value;
            return PVK_ERR_NONE;
    }
    return PVK_ERR_GENERIC;
}

using GetAccessor = pvk_err (*)(void*, pvk_object*, int64_t*, pvk_atom**);
using SetAccessor = pvk_err (*)(void*, pvk_object*, int64_t, pvk_atom*);

double clipped(double v, const ClipFilter& clip) {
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

pvk_err attribute_store(void* record, const Attribute& attr, const Atoms& in) {
    switch (attr.storage) {
        case AttributeStorage::field:
            return write_field(record, attr, in);
        case AttributeStorage::patching_rect:
        case AttributeStorage::presentation_rect: {
            HostBox* box = box_of(record);
            if (box == nullptr) {
                return PVK_ERR_INVALID_PTR;
            }
            // Values given replace the rectangle's first ones; the rest stay.
            pvk_rect r = box_rect(*box, rect_view(attr));
            double* parts[] = {&r.x, &r.y, &r.width, &r.height};
            for (size_t i = 0; i < 4 && i < in.size(); ++i) {
                *parts[i] = atom_getfloat(&in[i]);
            }
            set_box_rect(*box, rect_view(attr), r);
            return PVK_ERR_NONE;
        }
        case AttributeStorage::value:
            return PVK_ERR_GENERIC;  // free-standing values are fixed when made
    }
    return PVK_ERR_GENERIC;
}

Attribute* make_attribute(const Attribute& prototype) {
    auto attr = std::make_unique<Attribute>(prototype);
    attr->header = pvk_object{};
    attr->owner = nullptr;
    Attribute* made = attr.get();
    AttributeRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.attributes.emplace(&made->header, std::move(attr));
    return made;
}

Attribute* attribute_from(const void* object) {
    if (object == nullptr) {
        return nullptr;
    }
    AttributeRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.attributes.find(object);
    return found == r.attributes.end() ? nullptr : found->second.get();
}

bool free_attribute(const void* object) {
    AttributeRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.attributes.find(object);
    if (found == r.attributes.end() || found->second->owner != nullptr) {
        return false;
    }
    r.attributes.erase(found);
    return true;
}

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
    if (attr.getter == nullptr) {
        return read_host_value(record, attr, out);
    }
    if (!record_info(record)) {
        return PVK_ERR_INVALID_PTR;
    }
    // The accessor fills a block from the host allocator, which the host
    // releases after copying.
    int64_t argc = 0;
    pvk_atom* argv = nullptr;
    auto get = reinterpret_cast<GetAccessor>(attr.getter);
    const pvk_err result = get(record, const_cast<pvk_object*>(&attr.header), &argc, &argv);
    out.clear();
    if (argv != nullptr && argc > 0) {
        out.assign(argv, argv + argc);
    }
    sysmem_freeptr(argv);
    return result;
}

pvk_err attribute_set(void* record, const Attribute& attr, const Atoms& in) {
    Atoms values = in;
    apply_filters(attr, values);
    if (attr.setter == nullptr) {
        return attribute_store(record, attr, values);
    }
    if (!record_info(record)) {
        return PVK_ERR_INVALID_PTR;
    }
    auto set = reinterpret_cast<SetAccessor>(attr.setter);
    return set(record, const_cast<pvk_object*>(&attr.header), static_cast<int64_t>(values.size()),
               values.empty() ? nullptr : values.data());
}

}  // namespace minihost::detail
