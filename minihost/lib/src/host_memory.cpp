// The host allocator: counted, checked against the blocks it handed out (the
// object table knows each as a memory block), and able to fail on demand so
// that callers' failure paths can be exercised. Its counts are guarded by
// the table's lock.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "host_calls.hpp"
#include "minihost/minihost.hpp"
#include "object_table.hpp"

using minihost::detail::HostObject;
using minihost::detail::ObjectKind;
using minihost::detail::objects;
using minihost::detail::ObjectTable;

namespace {

struct AllocatorCounts {
    int64_t calls = 0;
    int64_t live = 0;             // blocks handed out and not yet freed
    int64_t successes_left = -1;  // -1: never fail

    // Counts a call and says whether it may succeed.
    bool admit() {
        ++calls;
        if (successes_left == 0) {
            return false;
        }
        if (successes_left > 0) {
            --successes_left;
        }
        return true;
    }
};

AllocatorCounts counts;  // guarded by the table's lock

size_t block_size(int64_t size) { return static_cast<size_t>(std::max<int64_t>(size, 1)); }

bool is_block(const ObjectTable::Map& map, const void* ptr) {
    auto found = map.find(ptr);
    return found != map.end() && found->second.kind == ObjectKind::memory_block;
}

}  // namespace

extern "C" {

void* sysmem_newptr(int64_t size) {
    if (!minihost::detail::called_from("sysmem_newptr", minihost::detail::main_thread)) {
        return nullptr;
    }
    return objects().with([&](ObjectTable::Map& map) -> void* {
        if (!counts.admit() || size < 0) {
            return nullptr;
        }
        void* block = std::malloc(block_size(size));
        if (block != nullptr) {
            map.insert_or_assign(block, HostObject{ObjectKind::memory_block, nullptr});
            ++counts.live;
        }
        return block;
    });
}

void* sysmem_resizeptr(void* ptr, int64_t size) {
    const char* call = "sysmem_resizeptr";
    if (!minihost::detail::called_from(call, minihost::detail::main_thread)) {
        return nullptr;
    }
    if (ptr == nullptr) {
        return sysmem_newptr(size);
    }
    bool known = true;
    void* resized = objects().with([&](ObjectTable::Map& map) -> void* {
        known = is_block(map, ptr);
        if (!counts.admit() || size < 0 || !known) {
            return nullptr;
        }
        void* block = std::realloc(ptr, block_size(size));
        if (block != nullptr) {
            map.erase(ptr);
            map.insert_or_assign(block, HostObject{ObjectKind::memory_block, nullptr});
        }
        return block;
    });
    if (!known) {
        minihost::detail::refuse(call,
                                 minihost::detail::not_a("a block of the host allocator", ptr));
    }
    return resized;
}

void sysmem_freeptr(void* ptr) {
    const char* call = "sysmem_freeptr";
    if (ptr == nullptr || !minihost::detail::called_from(call, minihost::detail::main_thread)) {
        return;
    }
    // A pointer the host did not hand out is refused, not freed.
    if (!minihost::detail::free_block(ptr)) {
        minihost::detail::refuse(call,
                                 minihost::detail::not_a("a block of the host allocator", ptr));
    }
}

}  // extern "C"

namespace minihost::detail {

bool free_block(void* ptr) {
    return objects().with([&](ObjectTable::Map& map) {
        if (!is_block(map, ptr)) {
            return false;
        }
        map.erase(ptr);
        std::free(ptr);
        --counts.live;
        return true;
    });
}

}  // namespace minihost::detail

namespace minihost {

int64_t host_allocation_count() {
    return objects().with([](const ObjectTable::Map&) { return counts.calls; });
}

int64_t host_live_allocations() {
    return objects().with([](const ObjectTable::Map&) { return counts.live; });
}

void fail_host_allocations_after(int64_t successes) {
    objects().with(
        [&](const ObjectTable::Map&) { counts.successes_left = successes < 0 ? -1 : successes; });
}

}  // namespace minihost
