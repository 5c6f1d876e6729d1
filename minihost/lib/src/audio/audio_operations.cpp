// PavokAudio: the audio operations a module calls. The audio state lives in
// PavokAPI with the rest of the host; each operation forwards there.
#include "audio_bridge.hpp"

namespace bridge = minihost::audio_bridge;

extern "C" {

void class_dspinitjbox(pvk_class* c) { bridge::class_dspinit(c); }

void z_jbox_dsp_setup(pvk_signal_box* b, int64_t signals) { bridge::box_dsp_setup(b, signals); }

void z_jbox_dsp_free(pvk_signal_box* b) { bridge::box_dsp_free(b); }

void dsp_add64(pvk_object* chain, pvk_object* x, pvk_perform64 f, int64_t flags, void* userparam) {
    bridge::add_perform(chain, x, f, flags, userparam);
}

float sys_getsr(void) { return bridge::samplerate(); }

int64_t sys_getdspobjdspstate(pvk_object* x) { return bridge::dsp_state(x); }

}  // extern "C"
