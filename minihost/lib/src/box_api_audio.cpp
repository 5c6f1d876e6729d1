// minihost::Box and the audio chain: compiling it for the box, audio on and
// off, and perform calls.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "box_state.hpp"
#include "chain_object.hpp"
#include "host_calls.hpp"

namespace minihost {
namespace {

using Dsp64 = void (*)(void*, pvk_object*, int16_t*, double, int64_t, int64_t);

}  // namespace

// Returns whether the class added at least one perform routine. Audio counts as on afterwards even
// if it added none, but perform() then returns false.
bool Box::dsp(int64_t channels, double samplerate, int64_t vector, bool connected) {
    detail::HostBox& box = *state_->box;
    // No perform call runs while the chain is compiled.
    std::lock_guard lock(box.audio);
    box.audio_on.store(false);
    // Set before "dsp64" is called, so that sys_getsr already gives the new rate inside it. The
    // rate is shared by the whole host, not kept per box.
    detail::set_samplerate(samplerate);

    auto chain = std::make_unique<detail::ChainObject>(&box, channels);
    chain->compiling = true;
    // One entry per signal inlet, and at least one so that counts[0] exists. With three inlets and
    // a connected signal the routine sees 1, 0, 0.
    std::vector<int16_t> counts(static_cast<size_t>(std::max<int64_t>(box.signal_inlets, 1)), 0);
    counts[0] = connected ? 1 : 0;
    const detail::Method* dsp64 = detail::find_method(*state_->cls, gensym("dsp64"));
    if (dsp64 != nullptr && dsp64->routine != nullptr) {
        reinterpret_cast<Dsp64>(dsp64->routine)(state_->record, &chain->header, counts.data(),
                                                samplerate, vector, 0);
    }
    chain->compiling = false;
    const bool added = !chain->routines.empty();
    // The previous chain lives until this assignment, which destroys it and takes its header out
    // of the object table.
    box.chain = std::move(chain);
    box.audio_on.store(true);
    return added;
}

// The chain is kept, so routines() still lists it, but perform() refuses until dsp() compiles
// again.
void Box::audio_off() {
    std::lock_guard lock(state_->box->audio);
    state_->box->audio_on.store(false);
}

bool Box::audio_on() const { return state_->box->audio_on.load(); }

bool Box::perform(double** inputs, int64_t count, int64_t frames) {
    if (count < 0 || frames < 0 || (count > 0 && inputs == nullptr)) {
        return false;
    }
    for (int64_t k = 0; k < count; ++k) {
        if (inputs[k] == nullptr) {
            return false;
        }
    }
    detail::HostBox& box = *state_->box;
    std::lock_guard lock(box.audio);
    // Tested under the lock, because audio may have been turned off or the chain dropped while
    // this call waited.
    if (!box.audio_on.load() || !box.chain || box.chain->routines.empty()) {
        return false;
    }
    const detail::ThreadRole role(detail::audio_thread);
    // Routines run in the order dsp_add64 added them, and they get no output channels.
    for (const detail::PerformEntry& p : box.chain->routines) {
        p.routine(p.object, &box.chain->header, inputs, count, nullptr, 0, frames, p.flags,
                  p.userparam);
    }
    return true;
}

std::vector<Box::Routine> Box::routines() const {
    detail::HostBox& box = *state_->box;
    std::lock_guard lock(box.audio);
    std::vector<Routine> found;
    if (box.chain) {
        for (const detail::PerformEntry& p : box.chain->routines) {
            // The entries are copies, but the chain pointer in them is valid only until the next
            // dsp() or the release of the box.
            found.push_back(Routine{p.routine, p.object, &box.chain->header, p.flags, p.userparam});
        }
    }
    return found;
}

bool Box::perform(const std::vector<std::vector<double>>& inputs) {
    // An empty vector may have no storage; a routine still gets a real
    // pointer for each channel.
    static double no_samples[1] = {0.0};
    // The shortest channel sets the length: channels of 64, 64 and 32 samples run 32 frames, so no
    // routine is told to read past an end.
    size_t frames = inputs.empty() ? 0 : inputs.front().size();
    std::vector<double*> pointers;
    pointers.reserve(inputs.size());
    for (const std::vector<double>& channel : inputs) {
        frames = std::min(frames, channel.size());
        pointers.push_back(channel.empty() ? no_samples : const_cast<double*>(channel.data()));
    }
    return perform(pointers.data(), static_cast<int64_t>(pointers.size()),
                   static_cast<int64_t>(frames));
}

}  // namespace minihost
