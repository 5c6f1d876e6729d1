// Box dictionaries and the creation arguments that carry them.
#include "dictionary.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace minihost::detail {
namespace {

struct DictionaryRegistry {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<pvk_dictionary>> live;
};

DictionaryRegistry& registry() {
    static auto* instance = new DictionaryRegistry;
    return *instance;
}

}  // namespace

pvk_dictionary* make_dictionary(Dictionary entries) {
    auto d = std::make_unique<pvk_dictionary>();
    d->entries = std::move(entries);
    pvk_dictionary* made = d.get();
    DictionaryRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.emplace(&made->header, std::move(d));
    return made;
}

void free_dictionary(pvk_dictionary* d) {
    if (d == nullptr) {
        return;
    }
    DictionaryRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.erase(&d->header);
}

pvk_dictionary* live_dictionary(const void* object) {
    if (object == nullptr) {
        return nullptr;
    }
    DictionaryRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.live.find(object);
    return found == r.live.end() ? nullptr : found->second.get();
}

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

pvk_dictionary* object_dictionaryarg(int64_t argc, pvk_atom* argv) {
    if (argc <= 0 || argv == nullptr) {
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

pvk_err dictionary_getlong(pvk_dictionary* d, pvk_symbol* key, int64_t* value) {
    if (d == nullptr || live_dictionary(&d->header) != d || key == nullptr ||
        key->name == nullptr || value == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    const minihost::Atoms* found = dictionary_find(*d, key->name);
    if (found == nullptr) {
        return PVK_ERR_NOT_FOUND;
    }
    if (found->empty()) {
        return PVK_ERR_GENERIC;
    }
    const pvk_atom& first = found->front();
    if (first.type != PVK_ARG_LONG && first.type != PVK_ARG_FLOAT) {
        return PVK_ERR_GENERIC;
    }
    *value = atom_getlong(&first);
    return PVK_ERR_NONE;
}

}  // extern "C"
