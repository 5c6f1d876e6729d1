// What PavokAudio reaches inside PavokAPI: the audio chain state lives with
// the rest of the host state, and the audio library's operations forward here.
#pragma once

#include <cstdint>

#include "minihost/minihost.hpp"

namespace minihost::audio_bridge {

MINIHOST_API void class_dspinit(pvk_class* c);
MINIHOST_API void box_dsp_setup(pvk_signal_box* b, int64_t signals);
MINIHOST_API void box_dsp_free(pvk_signal_box* b);
MINIHOST_API void add_perform(pvk_object* chain, pvk_object* x, pvk_perform64 f, int64_t flags,
                              void* userparam);
MINIHOST_API float samplerate();
MINIHOST_API int64_t dsp_state(pvk_object* x);

}  // namespace minihost::audio_bridge
