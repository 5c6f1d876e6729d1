// The audio chain object a box's "dsp64" receives: it answers
// "getnuminputchannels" and collects the perform routine dsp_add64 adds.
#pragma once

#include "minihost/minihost.hpp"

namespace minihost::detail {

// Answers a message sent with object_method_imp to a chain object. False
// when `object` is not a live chain object; otherwise *result is the answer.
bool chain_object_method(void* object, pvk_symbol* message, void* p1, void* p2, void** result);

}  // namespace minihost::detail
