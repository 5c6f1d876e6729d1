// Attribute operations on instances: applying a box dictionary, colour reads,
// the disabled state shown in the inspector, and change notifications.
#include "instance_attributes.hpp"

#include <mutex>
#include <vector>

#include "dictionary.hpp"
#include "events.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"
#include "names.hpp"

namespace minihost::detail {

// Resolves in two steps: the lookup by name finds the entry, then resolve_alias turns an alias
// into the attribute it stands for.
Attribute* instance_attribute(const ClassRecord& c, const pvk_symbol* name) {
    return resolve_alias(c, find_attribute(c, name));
}

}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

// Applies the values a dictionary holds to the instance. Attributes the dictionary doesn't mention
// are left as they are.
pvk_err attr_dictionary_process(void* x, pvk_dictionary* d) {
    const char* call = "attr_dictionary_process";
    if (!called_from(call, main_thread)) {
        return PVK_ERR_GENERIC;
    }
    std::optional<RecordInfo> info = record_for(call, x);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    // The null test comes first because the next one forms the address of the header inside `d`.
    if (d == nullptr || live_dictionary(&d->header) != d) {
        refuse(call, not_a("a dictionary", d));
        return PVK_ERR_INVALID_PTR;
    }
    // In the class's order, whatever the dictionary's: a saved box comes back
    // the same way however its dictionary was written. The rectangles were
    // taken by jbox_new.
    const std::vector<Attribute*> attributes = info->cls->attributes;
    // The loop walks a copy of the class's list, so a change to that list while a value is being
    // set can't upset the iteration.
    for (Attribute* attr : attributes) {
        if (attr == nullptr || attr->name == nullptr || is_box_rect(*attr)) {
            continue;
        }
        if (const minihost::Atoms* value = dictionary_find(*d, attr->name->name)) {
            // The result isn't looked at: one value that can't be set doesn't stop the rest, and
            // the call still answers PVK_ERR_NONE.
            attribute_set(x, *attr, *value);
        }
    }
    return PVK_ERR_NONE;
}

// Called while painting for every colour the painters use: one lookup of the
// record, and the values read into a buffer of four on the stack.
pvk_err object_attr_getjrgba(void* x, pvk_symbol* attr, pvk_rgba* out) {
    const char* call = "object_attr_getjrgba";
    // Unlike the other operations here, this one makes no thread check of its own.
    std::optional<RecordInfo> info = record_for(call, x);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    if (out == nullptr) {
        refuse(call, "no place for the colour");
        return PVK_ERR_INVALID_PTR;
    }
    // A null name takes the same path as an unknown one and answers PVK_ERR_NOT_FOUND.
    Attribute* a = attr != nullptr ? instance_attribute(*info->cls, attr) : nullptr;
    if (a == nullptr) {
        refuse(call, "unknown attribute " + quoted(name_of(attr)));
        return PVK_ERR_NOT_FOUND;
    }
    pvk_atom value[4];
    int64_t count = 0;
    const pvk_err result = attribute_get_into(x, *info, *a, value, 4, count);
    if (result != PVK_ERR_NONE) {
        return result;
    }
    // Fewer than four values would leave part of the buffer unset, so this must come before the
    // atoms are read. `out` is written only on success; on every earlier return it keeps what it
    // held.
    if (count < 4) {
        refuse(call, "attribute " + quoted(name_of(attr)) + " holds no colour");
        return PVK_ERR_GENERIC;
    }
    *out = pvk_rgba{atom_getfloat(&value[0]), atom_getfloat(&value[1]), atom_getfloat(&value[2]),
                    atom_getfloat(&value[3])};
    return PVK_ERR_NONE;
}

// Any nonzero `disabled` disables. Repeating a call changes nothing, since the names are kept as a
// set.
pvk_err object_attr_setdisabled(void* x, pvk_symbol* attr, int64_t disabled) {
    const char* call = "object_attr_setdisabled";
    if (!called_from(call, main_thread)) {
        return PVK_ERR_GENERIC;
    }
    HostBox* box = box_for(call, x);
    if (box == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (attr == nullptr) {
        refuse(call, "no attribute name");
        return PVK_ERR_INVALID_PTR;
    }
    // Only existence is checked. The symbol is stored as passed, without following an alias, so an
    // alias and its target are disabled separately.
    if (find_attribute(*box->cls, attr) == nullptr) {
        refuse(call, "unknown attribute " + quoted(name_of(attr)));
        return PVK_ERR_NOT_FOUND;
    }
    // Taken only after the last possible refusal, because refuse must be called with none of the
    // host's locks held.
    std::lock_guard lock(box->state);
    if (disabled != 0) {
        box->disabled.insert(attr);
    } else {
        box->disabled.erase(attr);
    }
    return PVK_ERR_NONE;
}

// Emits an event under the name it was given and doesn't read or change the attribute's value.
pvk_err object_attr_touch(void* x, pvk_symbol* attr) {
    const char* call = "object_attr_touch";
    if (!called_from(call, main_thread | scheduler_thread)) {
        return PVK_ERR_GENERIC;
    }
    std::optional<RecordInfo> info = record_for(call, x);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    if (attr == nullptr) {
        refuse(call, "no attribute name");
        return PVK_ERR_INVALID_PTR;
    }
    if (find_attribute(*info->cls, attr) == nullptr) {
        refuse(call, "unknown attribute " + quoted(name_of(attr)));
        return PVK_ERR_NOT_FOUND;
    }
    minihost::Event e{};
    e.kind = minihost::Event::Kind::touch;
    e.name = name_of(attr);
    emit(e);
    return PVK_ERR_NONE;
}

}  // extern "C"
