// The host's side of an instance: the record it allocated and, for a box,
// its box state (flags, rectangles, disabled attributes, outlets, audio).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "minihost/minihost.hpp"

namespace minihost::detail {
struct ClassRecord;
struct HostBox;
struct ChainObject;
}  // namespace minihost::detail

struct pvk_outlet {
    minihost::detail::HostBox* box = nullptr;
    int creation_index = 0;  // 0 for the first made, which is the rightmost
};

namespace minihost::detail {

struct HostBox {
    void* record = nullptr;
    ClassRecord* cls = nullptr;

    // Guards the rectangles, which may be read while painting, and
    // `disabled`.
    mutable std::mutex state;
    pvk_rect patching{};
    pvk_rect presentation{};
    std::unordered_set<const pvk_symbol*> disabled;

    // Guarded by the object table's lock, which outlet sends take from the
    // scheduler thread to find their outlet.
    std::vector<std::unique_ptr<pvk_outlet>> outlets;

    // Held while the chain is compiled and while its routines run, so that a
    // perform call never sees a chain half made. Recursive: a routine of the
    // module may reach the host's audio operations again.
    std::recursive_mutex audio;
    int64_t signal_inlets = 0;
    std::atomic<bool> audio_on{false};
    std::unique_ptr<ChainObject> chain;

    HostBox();
    ~HostBox();
    HostBox(const HostBox&) = delete;
    HostBox& operator=(const HostBox&) = delete;
};

struct RecordInfo {
    ClassRecord* cls = nullptr;
    HostBox* box = nullptr;  // null until jbox_new
};

// What the host knows of a record it allocated; nullopt for any other pointer.
std::optional<RecordInfo> record_info(const void* record);
// The box state of a live box record, or null.
HostBox* box_of(const void* record);
// The same, refusing `call` for any other pointer.
std::optional<RecordInfo> record_for(const char* call, const void* record);
HostBox* box_for(const char* call, const void* record);

// Ends a record the host allocated: its clocks fall silent, its box with the
// outlets and the chain goes, then the record. False for any other pointer.
bool release_record(void* record);

// Forgets every outlet of a box that is going.
void forget_outlets(HostBox& box);

// A rectangle with its first values replaced by those of `value` that are
// numbers; the rest, and all when `value` is null, stay.
pvk_rect rect_from(const Atoms* value, pvk_rect rect);
// A rectangle as the four numbers an attribute holds.
Atoms rect_atoms(const pvk_rect& rect);

pvk_rect box_rect(const HostBox& box, View view);
void set_box_rect(HostBox& box, View view, const pvk_rect& rect);
// Proposes the box's rectangle in a view with this size, lets the class's
// "oksize" adjust it, stores it and answers what was stored.
pvk_rect propose_size(HostBox& box, View view, double width, double height);

}  // namespace minihost::detail
