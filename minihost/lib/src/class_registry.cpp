// The host's classes: every class made with class_new lives here until the
// process ends, and the name spaces list the registered ones.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "class_record.hpp"
#include "host_box.hpp"
#include "names.hpp"

namespace minihost::detail {
namespace {

struct ClassRegistry {
    std::mutex mutex;
    std::unordered_map<const pvk_class*, std::unique_ptr<ClassRecord>> classes;
};

// Lives until the process ends: a module keeps its class pointer for ever.
ClassRegistry& registry() {
    static auto* instance = new ClassRegistry;
    return *instance;
}

// A new box with no rectangle of its own and no class default.
constexpr pvk_rect host_patching_rect{0, 0, 100, 20};

// Alias chains are short; a cycle must not hang the host.
constexpr int most_alias_steps = 8;

}  // namespace

ClassRecord* add_class(std::unique_ptr<ClassRecord> record) {
    ClassRecord* made = record.get();
    made->handle.host = made;
    ClassRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.emplace(&made->handle, std::move(record));
    return made;
}

ClassRecord* class_from(const pvk_class* c) {
    if (c == nullptr) {
        return nullptr;
    }
    ClassRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.classes.find(c);
    return found == r.classes.end() ? nullptr : found->second.get();
}

ClassRecord* registered_class(std::string_view name_space, std::string_view name) {
    if (name_space.empty()) {
        return nullptr;
    }
    ClassRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [handle, record] : r.classes) {
        if (record->name_space == name_space && record->name == name) {
            return record.get();
        }
    }
    return nullptr;
}

const Method* find_method(const ClassRecord& c, const pvk_symbol* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Method& m : c.methods) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}

Attribute* find_attribute(const ClassRecord& c, const pvk_symbol* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (Attribute* a : c.attributes) {
        if (a->name == name) {
            return a;
        }
    }
    return nullptr;
}

Attribute* resolve_alias(const ClassRecord& c, Attribute* attr) {
    Attribute* current = attr;
    for (int step = 0; current != nullptr && step < most_alias_steps; ++step) {
        const Atoms* alias = find_property(*current, "alias");
        if (alias == nullptr || alias->empty() || alias->front().type != PVK_ARG_SYMBOL) {
            return current;
        }
        Attribute* target = find_attribute(c, alias->front().value.s);
        if (target == nullptr || target == current) {
            // An alias of nothing is still usable through its own storage.
            return current;
        }
        current = target;
    }
    return current;
}

pvk_rect default_patching_rect(const ClassRecord& c) {
    const Attribute* attr = find_attribute(c, gensym("patching_rect"));
    return rect_from(attr != nullptr ? find_property(*attr, "default") : nullptr,
                     host_patching_rect);
}

pvk_err register_class(pvk_symbol* name_space, ClassRecord& c) {
    if (!has_name(name_space)) {
        return PVK_ERR_INVALID_PTR;
    }
    ClassRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!c.name_space.empty()) {
        return c.name_space == name_space->name ? PVK_ERR_NONE : PVK_ERR_GENERIC;
    }
    for (const auto& [handle, record] : r.classes) {
        if (record.get() != &c && record->name_space == name_space->name &&
            record->name == c.name) {
            return PVK_ERR_GENERIC;  // the name is taken in this name space
        }
    }
    c.name_space = name_space->name;
    return PVK_ERR_NONE;
}

}  // namespace minihost::detail

namespace minihost {
namespace {

AttributeInfo describe(const detail::Attribute& a) {
    AttributeInfo info;
    info.name = detail::name_of(a.name);
    info.type = detail::name_of(a.type);
    info.size = a.size;
    for (const detail::PropertyValue& p : a.properties) {
        info.properties.push_back({std::string(detail::name_of(p.name)), p.value});
    }
    info.has_setter = a.setter != nullptr;
    if (a.clip) {
        info.has_filter = true;
        info.filter_min = a.clip->min;
        info.filter_max = a.clip->max;
        info.filter_usemin = a.clip->use_min;
        info.filter_usemax = a.clip->use_max;
    }
    return info;
}

}  // namespace

std::optional<ClassInfo> find_class(const std::string& name) {
    const detail::ClassRecord* c = detail::registered_class("box", name);
    if (c == nullptr) {
        return std::nullopt;
    }
    ClassInfo info;
    info.name = c->name;
    info.name_space = c->name_space;
    info.flags = c->handle.flags;
    for (const detail::Method& m : c->methods) {
        info.messages.push_back({m.name->name, m.types});
    }
    // The rectangles every box has are the host's, not the class's own.
    for (const detail::Attribute* a : c->attributes) {
        if (!detail::is_box_rect(*a)) {
            info.attributes.push_back(describe(*a));
        }
    }
    return info;
}

}  // namespace minihost
