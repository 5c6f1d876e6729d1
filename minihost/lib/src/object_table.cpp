/*
 * Keeps one map from pointer to kind and object, and answers the public kind query from it.
 * Lookups copy their result out before the lock is released, so the lock guards the entries, not
 * the objects behind them. Callers must make sure by other means that an object stays alive while
 * they use it.
 */
#include "object_table.hpp"

#include "minihost/minihost.hpp"

namespace minihost::detail {

const char* kind_name(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::class_record:
            return "class";
        case ObjectKind::attribute:
            return "attribute";
        case ObjectKind::instance:
            return "instance without a box";
        case ObjectKind::box:
            return "box";
        case ObjectKind::dictionary:
            return "dictionary";
        case ObjectKind::outlet:
            return "outlet";
        case ObjectKind::clock:
            return "clock";
        case ObjectKind::chain:
            return "audio chain";
        case ObjectKind::pattern:
            return "pattern";
        case ObjectKind::memory_block:
            return "memory block";
    }
    // Reached only by a value outside the enumeration; with no default case, a compiler can warn
    // of a kind left out.
    return "object";
}

void* ObjectTable::find(const void* key, ObjectKind kind) const {
    if (key == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    auto found = map_.find(key);
    // The kind must match because find_object casts the result unchecked. An entry whose object is
    // null looks absent here; find_any tells the two apart.
    return found != map_.end() && found->second.kind == kind ? found->second.object : nullptr;
}

std::optional<HostObject> ObjectTable::find_any(const void* key) const {
    if (key == nullptr) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    auto found = map_.find(key);
    if (found == map_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ObjectTable::add(const void* key, ObjectKind kind, void* object) {
    std::lock_guard lock(mutex_);
    // Replaces an entry already under this key, kind included.
    map_.insert_or_assign(key, HostObject{kind, object});
}

bool ObjectTable::remove(const void* key, ObjectKind kind) {
    std::lock_guard lock(mutex_);
    auto found = map_.find(key);
    if (found == map_.end() || found->second.kind != kind) {
        return false;
    }
    // Drops only the entry; destroying the object stays with the caller, as in free_clock.
    map_.erase(found);
    return true;
}

ObjectTable& objects() {
    static auto* table = new ObjectTable;
    return *table;
}

}  // namespace minihost::detail

namespace minihost {

const char* host_object_kind(const void* pointer) {
    std::optional<detail::HostObject> found = detail::objects().find_any(pointer);
    return found ? detail::kind_name(found->kind) : nullptr;
}

}  // namespace minihost
