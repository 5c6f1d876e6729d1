// A signal played through a box vector by vector, as the script's "play"
// and "minihost run" both drive it, with the clocks in virtual time.
#pragma once

#include <cstdint>
#include <functional>

#include "minihost/minihost.hpp"
#include "signal.hpp"

namespace minihost::cli {

struct PlayShape {
    int64_t channels = 0;
    double samplerate = 0;
    int64_t vector = 0;
};

// Called after each vector: how many vectors are done, and the scheduler
// time they took since the play began.
using AfterVector = std::function<void(int64_t vectors_done, double elapsed_ms)>;

// Plays `vectors` vectors of `source` through `box`. After vector k the
// scheduler time is its time at the start plus k vector durations, computed
// as one product so that a long play gathers no rounding. Samples from frame
// `frames` of the play on are silence (-1: the signal plays to the end).
void play_signal(Box& box, SignalSource& source, const PlayShape& shape, int64_t vectors,
                 int64_t frames = -1, const AfterVector& after_vector = {});

}  // namespace minihost::cli
