// Audio chain objects and the audio state PavokAudio forwards to: the sample
// rate of the last set-up, signal boxes, and whether audio runs for a box.
#include "chain_object.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio_bridge.hpp"
#include "class_record.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"

namespace minihost::detail {
namespace {

ChainObject* live_chain(const void* object) {
    return find_object<ChainObject>(object, ObjectKind::chain);
}

// The host's rate before any chain set-up.
constexpr double initial_samplerate = 44100.0;
std::atomic<double> current_samplerate{initial_samplerate};

}  // namespace

ChainObject::ChainObject(HostBox* owner, int64_t channel_count)
    : box(owner), channels(channel_count) {
    objects().add(&header, ObjectKind::chain, this);
}

ChainObject::~ChainObject() { objects().remove(&header, ObjectKind::chain); }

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
    if (!called_from("z_jbox_dsp_setup", main_thread)) {
        return;
    }
    if (HostBox* box = box_for("z_jbox_dsp_setup", b)) {
        std::lock_guard lock(box->audio);
        box->signal_inlets = std::max<int64_t>(signals, 0);
    }
}

void box_dsp_free(pvk_signal_box* b) {
    if (!called_from("z_jbox_dsp_free", main_thread)) {
        return;
    }
    HostBox* box = box_for("z_jbox_dsp_free", b);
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
    const char* call = "dsp_add64";
    if (!called_from(call, main_thread)) {
        return;
    }
    ChainObject* c = object_for<ChainObject>(call, chain, ObjectKind::chain, "an audio chain");
    if (c == nullptr) {
        return;
    }
    if (!c->compiling) {
        refuse(call, "the chain is not being compiled");
        return;
    }
    if (f == nullptr) {
        refuse(call, "no perform routine");
        return;
    }
    if (!record_for(call, x)) {
        return;
    }
    c->routines.push_back(PerformEntry{f, x, flags, userparam});
}

float samplerate() {
    return static_cast<float>(current_samplerate.load(std::memory_order_relaxed));
}

int64_t dsp_state(pvk_object* x) {
    HostBox* box = box_for("sys_getdspobjdspstate", x);
    return box != nullptr && box->audio_on.load() ? 1 : 0;
}

}  // namespace minihost::audio_bridge
