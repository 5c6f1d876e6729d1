// The host's objects, keyed by the pointer a module holds: one table for
// every class, attribute, instance record, box, dictionary, outlet, clock,
// audio chain, gradient pattern and allocator block the host hands out, each
// with its kind, so that any host entry tells its own objects from other
// pointers with one lookup.
//
// Lock order. A path takes these locks only in this order, and none twice:
//   1. a box's audio lock (HostBox::audio, recursive): held while its chain
//      is compiled and while its perform routines run, so the module's
//      "dsp64" and perform reach the host with it held
//   2. the scheduler's lock (scheduler.cpp): time and the queue of pending
//      ticks; never held while a tick runs
//   3. the object table's lock (below): the table, the allocator's counts,
//      every box's outlet list
//   4. a box's state lock (HostBox::state): its rectangles and the
//      attributes disabled in the inspector
//   5. event delivery (events.cpp): one event or refusal at a time, then the
//      sinks
// The symbol table (symbols.cpp) and the loaded modules (module_loading.cpp)
// each have a lock of their own that is taken last and calls nothing.
// Refusals are reported with no lock of 2 to 4 held: delivery reads the
// scheduler's time.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace minihost::detail {

enum class ObjectKind : uint8_t {
    class_record,  // a pvk_class; the object is its ClassRecord
    attribute,     // an attribute's header; the object is its Attribute
    instance,      // a record from object_alloc with no box yet; the object is its ClassRecord
    box,           // a record with its box made; the object is its HostBox
    dictionary,    // a box dictionary's header; the object is the pvk_dictionary
    outlet,        // the object is the pvk_outlet
    clock,         // a pvk_clock; the object is the scheduler's entry
    chain,         // an audio chain's header; the object is its ChainObject
    pattern,       // a gradient; the object is the pvk_pattern
    memory_block,  // a block of the host allocator; no object
};

// "box", "clock", ... for messages.
const char* kind_name(ObjectKind kind);

struct HostObject {
    ObjectKind kind;
    void* object;
};

class ObjectTable {
public:
    using Map = std::unordered_map<const void*, HostObject>;

    // The object under `key` when it is of `kind`; null for a null key, an
    // unknown pointer or one of another kind.
    void* find(const void* key, ObjectKind kind) const;
    // What the host knows `key` as, whatever its kind.
    std::optional<HostObject> find_any(const void* key) const;
    void add(const void* key, ObjectKind kind, void* object);
    // Forgets `key` when it is of `kind`; false otherwise.
    bool remove(const void* key, ObjectKind kind);

    // Runs `f(map)` under the table's lock, for what must look and change
    // in one step.
    template <typename F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(map_);
    }

private:
    mutable std::mutex mutex_;
    Map map_;
};

// The one table; it lives until the process ends, since modules keep class
// and symbol pointers for ever.
ObjectTable& objects();

template <typename T>
T* find_object(const void* key, ObjectKind kind) {
    return static_cast<T*>(objects().find(key, kind));
}

}  // namespace minihost::detail
