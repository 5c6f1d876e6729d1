// The host allocator: counted, checked against the blocks it handed out, and
// able to fail on demand so that callers' failure paths can be exercised.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "minihost/minihost.hpp"

namespace {

struct Allocator {
    std::mutex mutex;
    std::unordered_set<void*> live;
    int64_t calls = 0;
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

Allocator& allocator() {
    static auto* instance = new Allocator;
    return *instance;
}

size_t block_size(int64_t size) { return static_cast<size_t>(std::max<int64_t>(size, 1)); }

}  // namespace

extern "C" {

void* sysmem_newptr(int64_t size) {
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    if (!a.admit() || size < 0) {
        return nullptr;
    }
    void* block = std::malloc(block_size(size));
    if (block != nullptr) {
        a.live.insert(block);
    }
    return block;
}

void* sysmem_resizeptr(void* ptr, int64_t size) {
    if (ptr == nullptr) {
        return sysmem_newptr(size);
    }
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    if (!a.admit() || size < 0 || a.live.count(ptr) == 0) {
        return nullptr;
    }
    void* block = std::realloc(ptr, block_size(size));
    if (block != nullptr) {
        a.live.erase(ptr);
        a.live.insert(block);
    }
    return block;
}

void sysmem_freeptr(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    // A pointer the host did not hand out is refused, not freed.
    if (a.live.erase(ptr) != 0) {
        std::free(ptr);
    }
}

}  // extern "C"

namespace minihost {

int64_t host_allocation_count() {
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    return a.calls;
}

int64_t host_live_allocations() {
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    return static_cast<int64_t>(a.live.size());
}

void fail_host_allocations_after(int64_t successes) {
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    a.successes_left = successes < 0 ? -1 : successes;
}

}  // namespace minihost
