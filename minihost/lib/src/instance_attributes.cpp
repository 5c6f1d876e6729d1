// Attribute operations on instances: applying a box dictionary, colour reads,
// the disabled state shown in the inspector, and change notifications.
#include "instance_attributes.hpp"

#include <mutex>
#include <vector>

#include "dictionary.hpp"
#include "events.hpp"
#include "host_box.hpp"
#include "names.hpp"

namespace minihost::detail {

Attribute* instance_attribute(const ClassRecord& c, const pvk_symbol* name) {
    return resolve_alias(c, find_attribute(c, name));
}

}  // namespace minihost::detail

using namespace minihost::detail;

namespace {

// The attribute of a live record's class under a name, or null.
Attribute* record_attribute(const void* x, const pvk_symbol* name) {
    std::optional<RecordInfo> info = record_info(x);
    if (!info || name == nullptr) {
        return nullptr;
    }
    return instance_attribute(*info->cls, name);
}

}  // namespace

extern "C" {

pvk_err attr_dictionary_process(void* x, pvk_dictionary* d) {
    std::optional<RecordInfo> info = record_info(x);
    if (!info || d == nullptr || live_dictionary(&d->header) != d) {
        return PVK_ERR_INVALID_PTR;
    }
    // In the class's order, whatever the dictionary's: a saved box comes back
    // the same way however its dictionary was written. The rectangles were
    // taken by jbox_new.
    const std::vector<Attribute*> attributes = info->cls->attributes;
    for (Attribute* attr : attributes) {
        if (attr == nullptr || attr->name == nullptr || is_box_rect(*attr)) {
            continue;
        }
        if (const minihost::Atoms* value = dictionary_find(*d, attr->name->name)) {
            attribute_set(x, *attr, *value);
        }
    }
    return PVK_ERR_NONE;
}

pvk_err object_attr_getjrgba(void* x, pvk_symbol* attr, pvk_rgba* out) {
    Attribute* a = record_attribute(x, attr);
    if (a == nullptr || out == nullptr) {
        return out == nullptr ? PVK_ERR_INVALID_PTR : PVK_ERR_NOT_FOUND;
    }
    minihost::Atoms value;
    const pvk_err result = attribute_get(x, *a, value);
    if (result != PVK_ERR_NONE) {
        return result;
    }
    if (value.size() < 4) {
        return PVK_ERR_GENERIC;
    }
    *out = pvk_rgba{atom_getfloat(&value[0]), atom_getfloat(&value[1]), atom_getfloat(&value[2]),
                    atom_getfloat(&value[3])};
    return PVK_ERR_NONE;
}

pvk_err object_attr_setdisabled(void* x, pvk_symbol* attr, int64_t disabled) {
    HostBox* box = box_of(x);
    if (box == nullptr || attr == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (find_attribute(*box->cls, attr) == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    std::lock_guard lock(box->attributes);
    if (disabled != 0) {
        box->disabled.insert(attr);
    } else {
        box->disabled.erase(attr);
    }
    return PVK_ERR_NONE;
}

pvk_err object_attr_touch(void* x, pvk_symbol* attr) {
    std::optional<RecordInfo> info = record_info(x);
    if (!info || attr == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (find_attribute(*info->cls, attr) == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    minihost::Event e{};
    e.kind = minihost::Event::Kind::touch;
    e.name = name_of(attr);
    emit(e);
    return PVK_ERR_NONE;
}

}  // extern "C"
