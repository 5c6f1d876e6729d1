// What a run plays through the box: an audio file read in large blocks and
// handed out vector by vector in place, or a generated signal made one
// vector at a time. After the input ends it hands out silence.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio_file.hpp"
#include "signal.hpp"

namespace minihost::cli {

class RunInput {
public:
    // A file, from its current position, for at most `limit` frames (-1: to
    // its end).
    RunInput(std::unique_ptr<AudioFileReader> reader, int64_t vector, int64_t limit);
    // A generated signal of `channels` channels, `frames` frames long.
    RunInput(std::unique_ptr<SignalSource> source, int64_t channels, int64_t vector,
             int64_t frames);

    int64_t channels() const { return channels_; }

    // Points inputs[0..channels) at the next vector, `vector` samples each,
    // valid until the next call. Answers how many of those samples come
    // from the input; the rest are zeros, and 0 means the input has ended.
    int64_t next(double** inputs);

private:
    void load_block();

    std::unique_ptr<AudioFileReader> reader_;
    std::unique_ptr<SignalSource> source_;
    int64_t channels_ = 0;
    int64_t vector_ = 0;
    int64_t left_ = -1;  // input frames still to hand out; -1: until the file ends
    bool ended_ = false;
    // One block per channel; a vector never straddles two blocks.
    std::vector<std::vector<double>> block_;
    std::vector<double*> block_starts_;
    int64_t block_frames_ = 0;
    int64_t block_filled_ = 0;  // input frames in the block
    int64_t offset_ = 0;        // of the next vector in the block
    std::vector<double> silence_;
};

}  // namespace minihost::cli
