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
    int64_t flags = 0;
    bool ready = false;

    mutable std::mutex geometry;  // rectangles may be read while painting
    pvk_rect patching{};
    pvk_rect presentation{};

    std::unordered_set<const pvk_symbol*> disabled;
    std::vector<std::unique_ptr<pvk_outlet>> outlets;

    int64_t signal_inlets = 0;
    std::atomic<bool> audio_on{false};
    std::unique_ptr<ChainObject> chain;

    HostBox();
    ~HostBox();
};

struct RecordInfo {
    ClassRecord* cls = nullptr;
    HostBox* box = nullptr;  // null until jbox_new
};

// What the host knows of a record it allocated; nullopt for any other pointer.
std::optional<RecordInfo> record_info(const void* record);
// The box state of a live box record, or null.
HostBox* box_of(const void* record);

// The leftmost-first index of an outlet.
int outlet_index(const pvk_outlet& outlet);

pvk_rect box_rect(const HostBox& box, View view);
void set_box_rect(HostBox& box, View view, const pvk_rect& rect);

}  // namespace minihost::detail
