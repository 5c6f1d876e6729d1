// Box dictionaries and the creation arguments that carry them.
#include "dictionary.hpp"

#include <utility>

#include "host_calls.hpp"
#include "object_table.hpp"

namespace minihost::detail {

// The object table knows the dictionary by the address of its header, the same address
// dictionary_atom puts into an argument. The caller ends its life with free_dictionary.
pvk_dictionary* make_dictionary(Dictionary entries) {
    auto* d = new pvk_dictionary;
    d->entries = std::move(entries);
    objects().add(&d->header, ObjectKind::dictionary, d);
    return d;
}

// The delete depends on the table still holding the entry, so null or an already removed
// dictionary is left alone.
void free_dictionary(pvk_dictionary* d) {
    if (d != nullptr && objects().remove(&d->header, ObjectKind::dictionary)) {
        delete d;
    }
}

pvk_dictionary* live_dictionary(const void* object) {
    return find_object<pvk_dictionary>(object, ObjectKind::dictionary);
}

// Searches in order, so the first of two equal keys wins. The result points into the entries and
// is good only while they stay unchanged.
const Atoms* dictionary_find(const pvk_dictionary& d, std::string_view key) {
    for (const auto& [name, value] : d.entries) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

pvk_atom dictionary_atom(pvk_dictionary* d) {
    pvk_atom a{};
    a.type = PVK_ARG_OBJECT;
    a.value.o = &d->header;
    return a;
}

}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

// Returns the first argument that is a live dictionary. Other atoms, including objects of another
// kind, are skipped, and finding none is not refused.
pvk_dictionary* object_dictionaryarg(int64_t argc, pvk_atom* argv) {
    if (!called_from("object_dictionaryarg", main_thread) || argc <= 0 || argv == nullptr) {
        return nullptr;
    }
    for (int64_t i = 0; i < argc; ++i) {
        const pvk_atom& a = argv[i];
        if (a.type == PVK_ARG_OBJECT) {
            if (pvk_dictionary* d = live_dictionary(a.value.o)) {
                return d;
            }
        }
    }
    return nullptr;
}

// Writes to the caller's value only on success. A missing key gives PVK_ERR_NOT_FOUND without a
// refusal, so callers can probe for optional keys.
pvk_err dictionary_getlong(pvk_dictionary* d, pvk_symbol* key, int64_t* value) {
    const char* call = "dictionary_getlong";
    if (!called_from(call, main_thread)) {
        return PVK_ERR_GENERIC;
    }
    if (d == nullptr || live_dictionary(&d->header) != d) {
        refuse(call, not_a("a dictionary", d));
        return PVK_ERR_INVALID_PTR;
    }
    if (key == nullptr || key->name == nullptr || value == nullptr) {
        refuse(call, key == nullptr || key->name == nullptr ? "no key" : "no place for the value");
        return PVK_ERR_INVALID_PTR;
    }
    const minihost::Atoms* found = dictionary_find(*d, key->name);
    if (found == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    if (found->empty()) {
        return PVK_ERR_GENERIC;
    }
    // Only the first atom counts: a list 3 4 5 yields 3. An empty list or a first atom that is no
    // number gives PVK_ERR_GENERIC.
    const pvk_atom& first = found->front();
    if (first.type != PVK_ARG_LONG && first.type != PVK_ARG_FLOAT) {
        return PVK_ERR_GENERIC;
    }
    *value = atom_getlong(&first);
    return PVK_ERR_NONE;
}

}  // extern "C"
