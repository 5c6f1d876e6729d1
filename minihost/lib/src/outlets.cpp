// Outlets: made by a box, rightmost first; every send is an event numbered
// from the leftmost outlet.
#include <memory>
#include <utility>

#include "events.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"

namespace minihost::detail {
namespace {

pvk_outlet* make_outlet(const char* call, void* owner) {
    if (!called_from(call, main_thread)) {
        return nullptr;
    }
    HostBox* box = box_for(call, owner);
    if (box == nullptr) {
        return nullptr;
    }
    auto outlet = std::make_unique<pvk_outlet>();
    outlet->box = box;
    pvk_outlet* made = outlet.get();
    // The box's outlet list is guarded by the table's lock.
    objects().with([&](ObjectTable::Map& map) {
        outlet->creation_index = static_cast<int>(box->outlets.size());
        box->outlets.push_back(std::move(outlet));
        map.insert_or_assign(made, HostObject{ObjectKind::outlet, made});
    });
    return made;
}

// The leftmost-first index of a live outlet, or -1.
int live_index(const pvk_outlet* o) {
    return objects().with([&](const ObjectTable::Map& map) {
        auto found = map.find(o);
        if (found == map.end() || found->second.kind != ObjectKind::outlet) {
            return -1;
        }
        return static_cast<int>(o->box->outlets.size()) - 1 - o->creation_index;
    });
}

// Emits a send from a live outlet; one that is not live sends nothing.
void send_from(const char* call, const pvk_outlet* o, Event e) {
    if (!called_from(call, main_thread | scheduler_thread)) {
        return;
    }
    e.outlet = o != nullptr ? live_index(o) : -1;
    if (e.outlet < 0) {
        refuse(call, not_a("an outlet", o));
        return;
    }
    emit(std::move(e));
}

}  // namespace

void forget_outlets(HostBox& box) {
    objects().with([&](ObjectTable::Map& map) {
        for (const auto& outlet : box.outlets) {
            map.erase(outlet.get());
        }
        box.outlets.clear();
    });
}

}  // namespace minihost::detail

using namespace minihost::detail;
using minihost::Event;

extern "C" {

pvk_outlet* intout(void* owner) { return make_outlet("intout", owner); }

pvk_outlet* floatout(void* owner) { return make_outlet("floatout", owner); }

void* outlet_int(pvk_outlet* o, int64_t n) {
    Event e{};
    e.kind = Event::Kind::outlet_int;
    e.int_value = n;
    send_from("outlet_int", o, std::move(e));
    return nullptr;
}

void* outlet_float(pvk_outlet* o, double f) {
    Event e{};
    e.kind = Event::Kind::outlet_float;
    e.float_value = f;
    send_from("outlet_float", o, std::move(e));
    return nullptr;
}

}  // extern "C"
