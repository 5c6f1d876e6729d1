// The built-in test signal that `minihost run` meters when it is given
// neither a file nor a signal: something of everything a meter shows.
#pragma once

#include <cstdint>

#include "json_atoms.hpp"

namespace minihost::cli {

struct DefaultSignal {
    Json description;  // as make_signal takes it, one entry per channel
    double duration_s;
    double samplerate;
};

// Four channels at 48 kHz for 8 s: tone bursts at -6 dB; a full-scale tone
// decaying to silence; noise at -20 dB broken by a peak 4 dB over full
// scale; tones stepping up from -40 dB to -3 dB.
const DefaultSignal& default_signal();

}  // namespace minihost::cli
