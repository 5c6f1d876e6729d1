/*
 * Feeds a run one signal vector at a time from either of two sources, chosen by the constructor
 * used. For a file, next() steps through a larger block and calls load_block() when the block is
 * used up; for a generated signal it refills a one-vector block on each call. Both count down
 * left_ and set ended_, after which next() hands out the shared silence buffer.
 */
#include "run_input.hpp"

#include <algorithm>

namespace minihost::cli {

namespace {
// Large enough that the file library's per-call cost vanishes, small enough
// that a block of every channel stays in cache while the box reads it.
constexpr int64_t wanted_block_frames = 1024;
}  // namespace

RunInput::RunInput(std::unique_ptr<AudioFileReader> reader, int64_t vector, int64_t limit)
    : reader_(std::move(reader)), channels_(reader_->channels()), vector_(vector), left_(limit) {
    // Rounds down to whole vectors but never below one: a vector of 300 gives 3 * 300 = 900
    // frames, one of 4096 gives 4096.
    block_frames_ = vector * std::max<int64_t>(1, wanted_block_frames / vector);
    block_.assign(static_cast<size_t>(channels_),
                  std::vector<double>(static_cast<size_t>(block_frames_)));
    for (auto& channel : block_) {
        block_starts_.push_back(channel.data());
    }
    offset_ = block_frames_;  // nothing loaded yet
    silence_.assign(static_cast<size_t>(vector), 0.0);
}

RunInput::RunInput(std::unique_ptr<SignalSource> source, int64_t channels, int64_t vector,
                   int64_t frames)
    : source_(std::move(source)), channels_(channels), vector_(vector), left_(frames) {
    block_frames_ = vector;
    block_.assign(static_cast<size_t>(channels_), std::vector<double>(static_cast<size_t>(vector)));
    for (auto& channel : block_) {
        block_starts_.push_back(channel.data());
    }
    silence_.assign(static_cast<size_t>(vector), 0.0);
}

void RunInput::load_block() {
    int64_t want = block_frames_;
    if (left_ >= 0) {
        want = std::min(want, left_);
    }
    int64_t got = 0;
    if (want > 0) {
        got = reader_->read(block_starts_.data(), channels_, want);
    }
    if (got < block_frames_) {
        for (auto& channel : block_) {
            std::fill(channel.begin() + got, channel.end(), 0.0);
        }
    }
    if (left_ >= 0) {
        left_ -= got;
    }
    // A short read means the file is over, so an open-ended count of -1 becomes 0 here and next()
    // can tell that this block is the last.
    if (got < want || left_ == 0) {
        left_ = 0;
    }
    block_filled_ = got;
    offset_ = 0;
}

int64_t RunInput::next(double** inputs) {
    if (ended_) {
        for (int64_t c = 0; c < channels_; ++c) {
            inputs[c] = silence_.data();
        }
        return 0;
    }
    int64_t real = 0;
    if (reader_) {
        if (offset_ >= block_frames_) {
            load_block();
        }
        real = std::clamp<int64_t>(block_filled_ - offset_, 0, vector_);
        for (int64_t c = 0; c < channels_; ++c) {
            inputs[c] = block_starts_[static_cast<size_t>(c)] + offset_;
        }
        offset_ += vector_;
        // With 128 frames and vectors of 64, the second vector is full yet ends the input. An
        // open-ended file that exactly fills its block is found out one call later, by an empty
        // load that returns 0.
        if (real < vector_ || (left_ == 0 && offset_ >= block_filled_)) {
            ended_ = true;
        }
    } else {
        source_->fill(block_starts_.data(), channels_, vector_);
        real = std::min(left_, vector_);
        if (real < vector_) {
            for (auto& channel : block_) {
                std::fill(channel.begin() + real, channel.end(), 0.0);
            }
        }
        left_ -= real;
        for (int64_t c = 0; c < channels_; ++c) {
            inputs[c] = block_starts_[static_cast<size_t>(c)];
        }
        if (left_ == 0) {
            ended_ = true;
        }
    }
    return real;
}

}  // namespace minihost::cli
