// Virtual time. Pending ticks run in due order, ties in the order they were
// scheduled; each tick sees now equal to its due time. clock_delay may come
// from any thread (the audio thread schedules the first report), so all
// scheduler state is behind one lock, which is never held while a tick runs.
#include "scheduler.hpp"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "minihost/minihost.hpp"

struct pvk_clock {
    pvk_object header;
};

namespace minihost {
namespace {

using TickRoutine = void (*)(void*);

struct ClockEntry {
    pvk_clock handle{};
    void* owner = nullptr;
    TickRoutine tick = nullptr;
    bool pending = false;
    bool silenced = false;
    double due = 0;
    uint64_t order = 0;
};

using QueueKey = std::pair<double, uint64_t>;  // due time, scheduling order

struct Scheduler {
    std::mutex mutex;
    double now = 0;
    uint64_t next_order = 0;
    bool advancing = false;
    std::unordered_map<const void*, std::unique_ptr<ClockEntry>> clocks;
    std::map<QueueKey, ClockEntry*> queue;

    ClockEntry* find(const void* handle) {
        auto found = clocks.find(handle);
        return found == clocks.end() ? nullptr : found->second.get();
    }

    void unschedule(ClockEntry& entry) {
        if (entry.pending) {
            queue.erase({entry.due, entry.order});
            entry.pending = false;
        }
    }
};

Scheduler& scheduler() {
    static auto* instance = new Scheduler;
    return *instance;
}

}  // namespace

double now() {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    return s.now;
}

void advance_to(double t) {
    Scheduler& s = scheduler();
    {
        std::lock_guard lock(s.mutex);
        // A nested call from a tick would reorder time; time never goes back.
        if (s.advancing || !(t >= s.now)) {
            return;
        }
        s.advancing = true;
    }
    for (;;) {
        void* owner = nullptr;
        TickRoutine tick = nullptr;
        {
            std::lock_guard lock(s.mutex);
            if (s.queue.empty() || s.queue.begin()->first.first > t) {
                break;
            }
            ClockEntry* entry = s.queue.begin()->second;
            s.queue.erase(s.queue.begin());
            entry->pending = false;
            s.now = entry->due;
            owner = entry->owner;
            tick = entry->tick;
        }
        tick(owner);
    }
    std::lock_guard lock(s.mutex);
    s.now = t;
    s.advancing = false;
}

void advance(double ms) {
    double target;
    {
        Scheduler& s = scheduler();
        std::lock_guard lock(s.mutex);
        target = s.now + (ms > 0 ? ms : 0);
    }
    advance_to(target);
}

namespace detail {

void silence_clocks_of(const void* owner) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    for (auto& [handle, entry] : s.clocks) {
        if (entry->owner == owner) {
            s.unschedule(*entry);
            entry->silenced = true;
        }
    }
}

bool free_clock(const void* object) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    ClockEntry* entry = s.find(object);
    if (entry == nullptr) {
        return false;
    }
    s.unschedule(*entry);
    s.clocks.erase(object);
    return true;
}

}  // namespace detail
}  // namespace minihost

using minihost::ClockEntry;
using minihost::scheduler;
using minihost::Scheduler;

extern "C" {

pvk_clock* clock_new(void* owner, pvk_method tick) {
    if (tick == nullptr) {
        return nullptr;
    }
    auto entry = std::make_unique<ClockEntry>();
    entry->owner = owner;
    entry->tick = reinterpret_cast<minihost::TickRoutine>(tick);
    pvk_clock* handle = &entry->handle;
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    s.clocks.emplace(handle, std::move(entry));
    return handle;
}

void clock_delay(pvk_clock* c, int64_t ms) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    ClockEntry* entry = s.find(c);
    if (entry == nullptr || entry->silenced) {
        return;
    }
    s.unschedule(*entry);
    entry->due = s.now + static_cast<double>(ms > 0 ? ms : 0);
    entry->order = s.next_order++;
    entry->pending = true;
    s.queue.emplace(minihost::QueueKey{entry->due, entry->order}, entry);
}

void clock_unset(pvk_clock* c) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    if (ClockEntry* entry = s.find(c)) {
        s.unschedule(*entry);
    }
}

}  // extern "C"
