// Audio chain objects and the audio state PavokAudio forwards to: the sample
// rate of the last set-up, signal boxes, and whether audio runs for a box.
#include "chain_object.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "audio_bridge.hpp"
#include "class_record.hpp"
#include "host_box.hpp"

namespace minihost::detail {
namespace {

struct ChainRegistry {
    std::mutex mutex;
    std::unordered_map<const void*, ChainObject*> live;
};

ChainRegistry& registry() {
    static auto* instance = new ChainRegistry;
    return *instance;
}

ChainObject* live_chain(const void* object) {
    if (object == nullptr) {
        return nullptr;
    }
    ChainRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.live.find(object);
    return found == r.live.end() ? nullptr : found->second;
}

// The host's rate before any chain set-up.
constexpr double initial_samplerate = 44100.0;
std::atomic<double> current_samplerate{initial_samplerate};

}  // namespace

ChainObject::ChainObject(HostBox* owner, int64_t channel_count)
    : box(owner), channels(channel_count) {
    ChainRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.emplace(&header, this);
}

ChainObject::~ChainObject() {
    ChainRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.erase(&header);
}

bool chain_object_method(void* object, pvk_symbol* message, void* p1, void* p2, void** result) {
    ChainObject* chain = live_chain(object);
    if (chain == nullptr || result == nullptr) {
        return false;
    }
    *result = nullptr;
    if (message != gensym("getnuminputchannels")) {
        return true;
    }
    // Only the box being compiled has signals arriving, at its first inlet.
    const bool asked_for_this_box = chain->box != nullptr && p1 == chain->box->record;
    const bool first_inlet = reinterpret_cast<intptr_t>(p2) == 0;
    if (asked_for_this_box && first_inlet) {
        *result = reinterpret_cast<void*>(static_cast<intptr_t>(chain->channels));
    }
    return true;
}

void set_samplerate(double rate) { current_samplerate.store(rate, std::memory_order_relaxed); }

}  // namespace minihost::detail

namespace minihost::audio_bridge {

using namespace minihost::detail;

// Any box class may add a perform routine; the host keeps no mark of which do.
void class_dspinit(pvk_class* /*c*/) {}

void box_dsp_setup(pvk_signal_box* b, int64_t signals) {
    if (HostBox* box = box_of(b)) {
        std::lock_guard lock(box->audio);
        box->signal_inlets = std::max<int64_t>(signals, 0);
    }
}

void box_dsp_free(pvk_signal_box* b) {
    HostBox* box = box_of(b);
    if (box == nullptr) {
        return;
    }
    // Waits for a perform call in progress; none runs afterwards.
    std::lock_guard lock(box->audio);
    box->audio_on.store(false);
    if (box->chain && !box->chain->compiling) {
        box->chain.reset();
    }
}

void add_perform(pvk_object* chain, pvk_object* x, pvk_perform64 f, int64_t flags,
                 void* userparam) {
    ChainObject* c = live_chain(chain);
    if (c == nullptr || !c->compiling || f == nullptr || !record_info(x)) {
        return;
    }
    c->routines.push_back(PerformEntry{f, x, flags, userparam});
}

float samplerate() {
    return static_cast<float>(current_samplerate.load(std::memory_order_relaxed));
}

int64_t dsp_state(pvk_object* x) {
    HostBox* box = box_of(x);
    return box != nullptr && box->audio_on.load() ? 1 : 0;
}

}  // namespace minihost::audio_bridge
