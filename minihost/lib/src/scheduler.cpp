// Virtual time. Pending ticks run in due order, ties in the order they were
// scheduled; each tick sees now equal to its due time, and a tick scheduled
// inside the window being run also runs. clock_delay may come from any thread
// (the audio thread schedules the first report), so all scheduler state is
// behind one lock, which is never held while a tick runs. Each clock brings
// its own queue node, made with the clock: scheduling from the audio thread
// allocates nothing. The clocks themselves are in the object table, looked up
// with the scheduler's lock held (the lock order is in object_table.hpp).
//
// Time must move: a run of more than most_ticks_at_one_time ticks at one due
// time is a clock that keeps rescheduling itself where it stands (a delay of
// 0, or a now so large that now + delay == now). Its pending ticks at that
// time are cancelled and the problem reported; the advance goes on.
#include "scheduler.hpp"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "events.hpp"
#include "host_calls.hpp"
#include "minihost/minihost.hpp"
#include "object_table.hpp"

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
    Queue queue;

    // Called with the lock held, like everything that follows.
    static ClockEntry* find(const void* handle) {
        return detail::find_object<ClockEntry>(handle, detail::ObjectKind::clock);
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

namespace {

// Cancels every pending tick due at `due`: the ones that keep time from
// moving. Called with the lock held.
void cancel_ticks_at(Scheduler& s, double due) {
    while (!s.queue.empty() && s.queue.begin()->first.first == due) {
        ClockEntry* entry = s.queue.begin()->second;
        s.unschedule(*entry);
    }
}

std::string runaway_text(double due) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "more than %d ticks at time %.17g without time moving; the clocks due then "
                  "were cancelled",
                  most_ticks_at_one_time, due);
    return text;
}

}  // namespace

bool advance_to(double t) {
    Scheduler& s = scheduler();
    {
        std::lock_guard lock(s.mutex);
        // A nested call from a tick would reorder time; time never goes back.
        if (s.advancing || !(t >= s.now)) {
            return true;
        }
        s.advancing = true;
    }
    bool moved = true;
    double run_time = 0;
    int run_length = 0;  // ticks run so far at run_time
    for (;;) {
        void* owner = nullptr;
        TickRoutine tick = nullptr;
        std::optional<double> runaway;
        {
            std::lock_guard lock(s.mutex);
            if (s.queue.empty() || s.queue.begin()->first.first > t) {
                break;
            }
            const double due = s.queue.begin()->first.first;
            run_length = run_length > 0 && due == run_time ? run_length + 1 : 1;
            run_time = due;
            if (run_length > most_ticks_at_one_time) {
                cancel_ticks_at(s, due);
                runaway = due;
                run_length = 0;
            } else {
                ClockEntry* entry = s.queue.begin()->second;
                s.now = due;
                entry->node = s.queue.extract(s.queue.begin());
                entry->pending = false;
                owner = entry->owner;
                tick = entry->tick;
                s.running_owner = owner;
                s.running_thread = std::this_thread::get_id();
            }
        }
        if (runaway) {
            moved = false;
            const std::string reason = runaway_text(*runaway);
            std::fputs(("minihost: scheduler: " + reason + "\n").c_str(), stderr);
            HostProblem problem;
            problem.kind = HostProblem::Kind::scheduler;
            problem.call = "advance";
            problem.reason = reason;
            detail::report_problem(std::move(problem));
            continue;
        }
        {
            const detail::ThreadRole role(detail::scheduler_thread);
            tick(owner);
        }
        {
            std::lock_guard lock(s.mutex);
            s.running_owner = nullptr;
        }
        s.tick_done.notify_all();
    }
    std::lock_guard lock(s.mutex);
    s.now = t;
    s.advancing = false;
    return moved;
}

bool advance(double ms) {
    double target;
    {
        Scheduler& s = scheduler();
        std::lock_guard lock(s.mutex);
        target = s.now + (ms > 0 ? ms : 0);
    }
    return advance_to(target);
}

int64_t host_live_clocks() {
    return detail::objects().with([](const detail::ObjectTable::Map& map) {
        int64_t live = 0;
        for (const auto& [key, found] : map) {
            if (found.kind == detail::ObjectKind::clock) {
                ++live;
            }
        }
        return live;
    });
}

namespace detail {

void silence_clocks_of(const void* owner) {
    if (owner == nullptr) {
        return;
    }
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    std::vector<ClockEntry*> owned;
    objects().with([&](const ObjectTable::Map& map) {
        for (const auto& [key, found] : map) {
            auto* entry = static_cast<ClockEntry*>(found.object);
            if (found.kind == ObjectKind::clock && entry->owner == owner) {
                owned.push_back(entry);
            }
        }
    });
    for (ClockEntry* entry : owned) {
        s.unschedule(*entry);
        entry->silenced = true;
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
    objects().remove(object, ObjectKind::clock);
    delete entry;
    return true;
}

}  // namespace detail
}  // namespace minihost

using minihost::ClockEntry;
using minihost::scheduler;
using minihost::Scheduler;

extern "C" {

pvk_clock* clock_new(void* owner, pvk_method tick) {
    if (!minihost::detail::called_from("clock_new", minihost::detail::main_thread)) {
        return nullptr;
    }
    if (tick == nullptr) {
        minihost::detail::refuse("clock_new", "no tick routine");
        return nullptr;
    }
    auto entry = std::make_unique<ClockEntry>();
    entry->owner = owner;
    entry->tick = reinterpret_cast<minihost::TickRoutine>(tick);
    minihost::Queue spare;
    spare.emplace(minihost::QueueKey{0, 0}, entry.get());
    entry->node = spare.extract(spare.begin());
    pvk_clock* handle = &entry->handle;
    minihost::detail::objects().add(handle, minihost::detail::ObjectKind::clock, entry.release());
    return handle;
}

void clock_delay(pvk_clock* c, int64_t ms) {
    Scheduler& s = scheduler();
    {
        std::lock_guard lock(s.mutex);
        ClockEntry* entry = Scheduler::find(c);
        if (entry != nullptr) {
            // A freed box's clock stays quiet without a word.
            if (!entry->silenced) {
                s.schedule(*entry, s.now + static_cast<double>(ms > 0 ? ms : 0));
            }
            return;
        }
    }
    minihost::detail::refuse("clock_delay", minihost::detail::not_a("a clock", c));
}

void clock_unset(pvk_clock* c) {
    const char* call = "clock_unset";
    if (!minihost::detail::called_from(
            call, minihost::detail::main_thread | minihost::detail::scheduler_thread)) {
        return;
    }
    Scheduler& s = scheduler();
    {
        std::lock_guard lock(s.mutex);
        if (ClockEntry* entry = Scheduler::find(c)) {
            s.unschedule(*entry);
            return;
        }
    }
    minihost::detail::refuse(call, minihost::detail::not_a("a clock", c));
}

}  // extern "C"
