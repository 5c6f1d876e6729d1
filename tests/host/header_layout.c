/* Compiled as C: what the C side of the boundary sees of the host types. */
#include <stddef.h>

#include "pavok.h"

size_t c_size_of_atom(void) { return sizeof(pvk_atom); }
size_t c_size_of_signal_box(void) { return sizeof(pvk_signal_box); }
size_t c_offset_of_signal_flags(void) { return offsetof(pvk_signal_box, signal_flags); }
size_t c_size_of_drawparams(void) { return sizeof(pvk_box_drawparams); }
size_t c_offset_of_background(void) { return offsetof(pvk_box_drawparams, background); }
size_t c_size_of_rect(void) { return sizeof(pvk_rect); }
