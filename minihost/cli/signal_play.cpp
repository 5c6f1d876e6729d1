/*
 * Drives a box through a given number of vectors in virtual time: fill the buffers, silence what
 * lies past the end, perform, then move the clock and call the callback. One set of buffers serves
 * the whole play.
 */
#include "signal_play.hpp"

#include <algorithm>
#include <vector>

namespace minihost::cli {

void play_signal(Box& box, SignalSource& source, const PlayShape& shape, int64_t vectors,
                 int64_t frames, const AfterVector& after_vector) {
    if (vectors <= 0) {
        // Nothing plays, so no buffer is needed.
        return;
    }
    std::vector<std::vector<double>> buffers(
        static_cast<size_t>(shape.channels),
        std::vector<double>(static_cast<size_t>(shape.vector)));
    std::vector<double*> inputs;
    for (auto& buffer : buffers) {
        inputs.push_back(buffer.data());
    }

    const double start = now();
    for (int64_t k = 1; k <= vectors; ++k) {
        source.fill(inputs.data(), shape.channels, shape.vector);
        // With 100 frames and a vector of 64, the second vector has 36 left and is cleared from
        // sample 36 on; in the third, left is -28 and the whole vector is cleared.
        const int64_t left = frames - (k - 1) * shape.vector;
        if (frames >= 0 && left < shape.vector) {
            // The signal ends inside this vector: the rest is silence.
            const int64_t kept = std::max<int64_t>(left, 0);
            for (auto& buffer : buffers) {
                std::fill(buffer.begin() + kept, buffer.end(), 0.0);
            }
        }
        box.perform(inputs.data(), shape.channels, shape.vector);
        const double elapsed = static_cast<double>(k * shape.vector) * 1000.0 / shape.samplerate;
        advance_to(start + elapsed);
        if (after_vector) {
            after_vector(k, elapsed);
        }
    }
}

}  // namespace minihost::cli
