// Outlets: made by a box, rightmost first; every send is an event numbered
// from the leftmost outlet.
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "events.hpp"
#include "host_box.hpp"

namespace minihost::detail {
namespace {

struct OutletRegistry {
    std::mutex mutex;  // also guards every box's outlet list
    std::unordered_set<const pvk_outlet*> live;
};

OutletRegistry& registry() {
    static auto* instance = new OutletRegistry;
    return *instance;
}

pvk_outlet* make_outlet(void* owner) {
    HostBox* box = box_of(owner);
    if (box == nullptr) {
        return nullptr;
    }
    auto outlet = std::make_unique<pvk_outlet>();
    outlet->box = box;
    OutletRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    outlet->creation_index = static_cast<int>(box->outlets.size());
    pvk_outlet* made = outlet.get();
    box->outlets.push_back(std::move(outlet));
    r.live.insert(made);
    return made;
}

// The leftmost-first index of a live outlet, or -1.
int live_index(const pvk_outlet* o) {
    OutletRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.live.count(o) == 0) {
        return -1;
    }
    return static_cast<int>(o->box->outlets.size()) - 1 - o->creation_index;
}

// Emits a send from a live outlet; one that is not live sends nothing.
void send_from(const pvk_outlet* o, Event e) {
    e.outlet = live_index(o);
    if (e.outlet >= 0) {
        emit(std::move(e));
    }
}

}  // namespace

void forget_outlets(HostBox& box) {
    OutletRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& outlet : box.outlets) {
        r.live.erase(outlet.get());
    }
    box.outlets.clear();
}

}  // namespace minihost::detail

using namespace minihost::detail;
using minihost::Event;

extern "C" {

pvk_outlet* intout(void* owner) { return make_outlet(owner); }

pvk_outlet* floatout(void* owner) { return make_outlet(owner); }

void* outlet_int(pvk_outlet* o, int64_t n) {
    Event e{};
    e.kind = Event::Kind::outlet_int;
    e.int_value = n;
    send_from(o, std::move(e));
    return nullptr;
}

void* outlet_float(pvk_outlet* o, double f) {
    Event e{};
    e.kind = Event::Kind::outlet_float;
    e.float_value = f;
    send_from(o, std::move(e));
    return nullptr;
}

}  // extern "C"
