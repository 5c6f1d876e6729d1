// Virtual time. Pending ticks run in due order, ties in the order they were
// scheduled; each tick sees now equal to its due time, and a tick scheduled
// inside the window being run also runs. clock_delay may come from any thread
// (the audio thread schedules the first report), so all scheduler state is
// behind one lock, which is never held while a tick runs. Each clock brings
// its own queue node, made with the clock: scheduling from the audio thread
// allocates nothing.
#include "scheduler.hpp"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "minihost/minihost.hpp"

struct pvk_clock {
    pvk_object header;
};

namespace minihost {
namespace {

using TickRoutine = void (*)(void*);

struct ClockEntry;
using QueueKey = std::pair<double, uint64_t>;  // due time, scheduling order
using Queue = std::map<QueueKey, ClockEntry*>;

struct ClockEntry {
    pvk_clock handle{};
    void* owner = nullptr;
    TickRoutine tick = nullptr;
    bool pending = false;
    bool silenced = false;
    QueueKey key{};         // where it waits while pending
    Queue::node_type node;  // holds the queue node while not pending
};

struct Scheduler {
    std::mutex mutex;
    std::condition_variable tick_done;
    double now = 0;
    uint64_t next_order = 0;
    bool advancing = false;
    const void* running_owner = nullptr;  // owner of the tick running now
    std::thread::id running_thread;
    std::unordered_map<const void*, std::unique_ptr<ClockEntry>> clocks;
    Queue queue;

    ClockEntry* find(const void* handle) {
        auto found = clocks.find(handle);
        return found == clocks.end() ? nullptr : found->second.get();
    }

    void schedule(ClockEntry& entry, double due) {
        unschedule(entry);
        entry.key = QueueKey{due, next_order++};
        entry.node.key() = entry.key;
        queue.insert(std::move(entry.node));
        entry.pending = true;
    }

    void unschedule(ClockEntry& entry) {
        if (entry.pending) {
            entry.node = queue.extract(entry.key);
            entry.pending = false;
        }
    }

    // A freed owner's tick running on another thread finishes first.
    void wait_for_tick_of(const void* owner, std::unique_lock<std::mutex>& lock) {
        tick_done.wait(lock, [&] {
            return running_owner != owner || running_thread == std::this_thread::get_id();
        });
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
            s.now = s.queue.begin()->first.first;
            entry->node = s.queue.extract(s.queue.begin());
            entry->pending = false;
            owner = entry->owner;
            tick = entry->tick;
            s.running_owner = owner;
            s.running_thread = std::this_thread::get_id();
        }
        tick(owner);
        {
            std::lock_guard lock(s.mutex);
            s.running_owner = nullptr;
        }
        s.tick_done.notify_all();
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
    if (owner == nullptr) {
        return;
    }
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    for (auto& [handle, entry] : s.clocks) {
        if (entry->owner == owner) {
            s.unschedule(*entry);
            entry->silenced = true;
        }
    }
    s.wait_for_tick_of(owner, lock);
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
    minihost::Queue spare;
    spare.emplace(minihost::QueueKey{0, 0}, entry.get());
    entry->node = spare.extract(spare.begin());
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
    s.schedule(*entry, s.now + static_cast<double>(ms > 0 ? ms : 0));
}

void clock_unset(pvk_clock* c) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    if (ClockEntry* entry = s.find(c)) {
        s.unschedule(*entry);
    }
}

}  // extern "C"
