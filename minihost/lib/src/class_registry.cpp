// The host's classes: every class made with class_new lives here until the
// process ends, and the name spaces list the registered ones.
#include <memory>
#include <string>
#include <utility>

#include "class_record.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"
#include "names.hpp"

namespace minihost::detail {
namespace {

// A new box with no rectangle of its own and no class default.
constexpr pvk_rect host_patching_rect{0, 0, 100, 20};

// Alias chains are short; a cycle must not hang the host.
constexpr int most_alias_steps = 8;

}  // namespace

// Classes live until the process ends: a module keeps its class pointer for
// ever.
ClassRecord* add_class(std::unique_ptr<ClassRecord> record) {
    // Ownership is given up here for good, as nothing deletes a class record. Pointers to it can
    // therefore be kept without a lock or a count.
    ClassRecord* made = record.release();
    made->handle.host = made;
    // The table key is the address of the handle, which is what the module holds, while the entry
    // leads to the whole record.
    objects().add(&made->handle, ObjectKind::class_record, made);
    return made;
}

ClassRecord* class_from(const pvk_class* c) {
    return find_object<ClassRecord>(c, ObjectKind::class_record);
}

ClassRecord* class_for(const char* call, const pvk_class* c) {
    return object_for<ClassRecord>(call, c, ObjectKind::class_record, "a class");
}

namespace {

// The class other than `except` registered under `name` in `name_space`;
// called with the table's lock held.
ClassRecord* holder_of(const ObjectTable::Map& map, std::string_view name_space,
                       std::string_view name, const ClassRecord* except = nullptr) {
    // The map holds every kind of host object, so this passes over instances, boxes and chains
    // too, and its cost grows with all of them. It suits set-up and lookups by name, not work done
    // per audio vector.
    for (const auto& [key, found] : map) {
        if (found.kind != ObjectKind::class_record) {
            continue;
        }
        auto* record = static_cast<ClassRecord*>(found.object);
        if (record != except && record->name_space == name_space && record->name == name) {
            return record;
        }
    }
    return nullptr;
}

}  // namespace

ClassRecord* registered_class(std::string_view name_space, std::string_view name) {
    // A class that is not registered yet has an empty name space, so an empty query would match it
    // by name alone.
    if (name_space.empty()) {
        return nullptr;
    }
    // The lock is gone once this returns, yet the pointer stays good because class records are
    // never destroyed.
    return objects().with(
        [&](const ObjectTable::Map& map) { return holder_of(map, name_space, name); });
}

const Method* find_method(const ClassRecord& c, const pvk_symbol* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Method& m : c.methods) {
        // Names are compared by pointer, which works for symbols that come from gensym. When a
        // name was added twice, the earlier entry is the one found.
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

// Each pass moves one alias on, and the attribute reached last is returned, so the result is null
// only for a null argument. If a names b and b names a, the walk goes b, a, b, a and stops after
// eight steps, back at a.
Attribute* resolve_alias(const ClassRecord& c, Attribute* attr) {
    Attribute* current = attr;
    for (int step = 0; current != nullptr && step < most_alias_steps; ++step) {
        const Atoms* alias = find_property(*current, "alias");
        // An alias property that is empty or holds something other than a symbol names nothing, so
        // the attribute stands for itself.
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

// Only the "default" property is read here, not "defaultname". A class without the attribute, or
// with no such property on it, passes null to rect_from along with the host's rectangle as the
// fallback.
pvk_rect default_patching_rect(const ClassRecord& c) {
    const Attribute* attr = find_attribute(c, gensym("patching_rect"));
    return rect_from(attr != nullptr ? find_property(*attr, "default") : nullptr,
                     host_patching_rect);
}

pvk_err register_class(pvk_symbol* name_space, ClassRecord& c) {
    const char* call = "class_register";
    if (!has_name(name_space)) {
        refuse(call, "no name space");
        return PVK_ERR_INVALID_PTR;
    }
    enum class Outcome { done, other_space, taken };
    // The check and the write happen under one hold of the table's lock. Were they apart, two
    // classes of the same name could both find it free and both take it.
    const Outcome outcome = objects().with([&](const ObjectTable::Map& map) {
        if (!c.name_space.empty()) {
            // Registering again in the same name space succeeds and changes nothing. A class
            // belongs to one name space at most, so a different one is refused.
            return c.name_space == name_space->name ? Outcome::done : Outcome::other_space;
        }
        if (holder_of(map, name_space->name, c.name, &c) != nullptr) {
            return Outcome::taken;
        }
        c.name_space = name_space->name;
        return Outcome::done;
    });
    // Refusals are reported here, after the table's lock has been released, which is why the
    // lambda hands back an outcome and does not refuse by itself.
    switch (outcome) {
        case Outcome::done:
            return PVK_ERR_NONE;
        case Outcome::other_space:
            refuse(call, "the class is registered in \"" + c.name_space + "\" already");
            return PVK_ERR_GENERIC;
        case Outcome::taken:
            refuse(call, "another class holds the name " + quoted(c.name) + " in " +
                             quoted(name_space->name));
            return PVK_ERR_GENERIC;
    }
    // Each outcome has returned above; this line only gives the function a value on the path past
    // the switch.
    return PVK_ERR_GENERIC;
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
    // Without a clip the filter fields keep the values AttributeInfo starts with, so has_filter is
    // to be read before the other four.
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

// Looks in the "box" name space alone, so a class registered elsewhere, or not yet registered,
// gives nullopt. The result is filled in at the time of the call: attributes or methods added to
// the class later do not appear in it.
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
