// Hold times are counted in whole samples of the meter's sample rate.
#pragma once

#include <cstdint>

// Truncates toward zero into the 32-bit range; values beyond it saturate and
// not-a-number gives 0, so a host's odd rate can never make the conversion
// undefined.
int32_t truncate_to_int32(double value);

// Samples for which a new peak is held: one second at this rate.
inline int32_t meter_hold_length(double samplerate) { return truncate_to_int32(samplerate); }
