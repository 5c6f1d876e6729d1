/*
 * Turns a signal description into samples at one sample rate, with one buffer per channel.
 * make_signal() checks its input, then a Resolver opens the files and converts part lengths to
 * frames into a table keyed by element. The source's fill() builds one ElementStream tree per
 * channel on demand, and each call goes on where the last one ended. Streams keep their own
 * progress but refer to the source's description and table, and channels of one file element share
 * its open reader. Resolving must succeed before fill(), length() or described_channels() is used,
 * since they look elements up in that table.
 */
#include "signal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "audio_file.hpp"

namespace minihost::cli {

namespace {

// Frame counts stay below 2^53, where a double still counts every frame.
constexpr double most_frames = 9007199254740992.0;

// An error in the context of the description it came from.
class SignalFault {
public:
    // Both strings are held by reference and must outlive this object.
    SignalFault(const std::string& context, std::string& error)
        : context_(context), error_(error) {}

    // Returns false in every case, so that a failing check can report and leave in one statement.
    bool fail(const std::string& why) {
        error_ = context_ + ": " + why;
        return false;
    }

private:
    const std::string& context_;
    std::string& error_;
};

// ------------------------------------------------------------ files

// One open file shared by every channel that reads it. The channels of one
// source are filled in step, so each block is read once and handed to all.
class FileStream {
public:
    explicit FileStream(std::unique_ptr<AudioFileReader> reader) : reader_(std::move(reader)) {
        planar_.resize(static_cast<size_t>(reader_->channels()));
    }
    int64_t channels() const { return reader_->channels(); }
    int64_t frames() const { return reader_->frames(); }

    void copy(int64_t channel, int64_t position, double* out, int64_t frames) {
        // Only the latest block is kept. When two channels ask for 512 frames at position 1024,
        // the first call loads the block and the second only copies. Channels out of step still
        // get the right samples, but each call then reads the file again.
        if (position != block_position_ || frames != block_frames_) {
            load(position, frames);
        }
        // The channel must be below channels(); fill_file() checks that before it calls.
        const std::vector<double>& block = planar_[static_cast<size_t>(channel)];
        std::copy(block.begin(), block.begin() + frames, out);
    }

private:
    void load(int64_t position, int64_t frames) {
        // Reading straight on needs no seek; one happens only after a restart or when a channel is
        // out of step.
        if (reader_->position() != position) {
            reader_->seek(position);
        }
        std::vector<double*> outs;
        for (auto& channel : planar_) {
            channel.resize(static_cast<size_t>(frames));
            outs.push_back(channel.data());
        }
        // Reads all channels, whichever was asked for, since the others are expected to want the
        // same block next.
        reader_->read(outs.data(), static_cast<int64_t>(outs.size()), frames);
        block_position_ = position;
        block_frames_ = frames;
    }

    std::unique_ptr<AudioFileReader> reader_;
    std::vector<std::vector<double>> planar_;
    // No real position is -1, so the first copy() loads.
    int64_t block_position_ = -1;
    int64_t block_frames_ = -1;
};

// What an element is at one sample rate: its open file, its parts' frame
// counts, its length and channel count.
struct Resolved {
    // Null for kinds other than file. It belongs to the element, so two elements that name the
    // same path each open it.
    std::shared_ptr<FileStream> file;
    // Filled for sequences only, in the order of the element's inner list, so one index serves
    // both.
    std::vector<int64_t> part_frames;
    int64_t length = -1;  // -1: for ever
    // The defaults for length and channels are what silence, constant, sine and noise keep:
    // endless and one channel.
    int64_t channels = 1;
};

using ResolvedTable = std::unordered_map<const SignalElement*, Resolved>;

class Resolver {
public:
    Resolver(double samplerate, SignalFault& fault, std::string& error, ResolvedTable& table)
        : samplerate_(samplerate), fault_(fault), error_(error), table_(table) {}

    bool resolve(const SignalElement& element) {
        // Inner elements come first, because a sequence or a decay reads their table entries when
        // its own turn comes.
        for (const SignalElement& inner : element.inner) {
            if (!resolve(inner)) {
                return false;
            }
        }
        // The key is the element's address, so the description must stay in place from here on.
        Resolved& resolved = table_[&element];
        switch (element.kind) {
            case SignalElement::Kind::file: {
                auto reader = AudioFileReader::open(element.path, error_);
                if (!reader) {
                    return false;
                }
                resolved.file = std::make_shared<FileStream>(std::move(reader));
                resolved.length = resolved.file->frames();
                // A chosen channel makes the element mono; a negative number stands for all
                // channels of the file.
                resolved.channels = element.channel >= 0 ? 1 : resolved.file->channels();
                return true;
            }
            case SignalElement::Kind::sequence:
                return sequence(element, resolved);
            case SignalElement::Kind::decay: {
                const Resolved& inner = table_.at(&element.inner[0]);
                resolved.length = inner.length;
                resolved.channels = inner.channels;
                return true;
            }
            default:
                return true;
        }
    }

private:
    // Each part is rounded to whole frames by itself and the total is the sum of the rounded
    // parts. At 44100 Hz, parts of 10 ms and 5.01 ms give 441 and 221 frames, 662 in all.
    bool sequence(const SignalElement& element, Resolved& resolved) {
        int64_t total = 0;
        for (size_t i = 0; i < element.inner.size(); ++i) {
            const double ms = element.part_ms[i];
            const double exact = std::round(ms * samplerate_ / 1000.0);
            // Written as a negated "less than" so that NaN is refused too. It must come before the
            // cast, which is undefined for a double too large for the integer, and the sum is
            // tested by subtraction so that the test itself cannot overflow.
            if (!(exact < most_frames) ||
                static_cast<int64_t>(exact) > std::numeric_limits<int64_t>::max() - total) {
                return fault_.fail("a sequence part of " + number_text(ms) +
                                   " ms holds more frames than a signal counts (2^53)");
            }
            const auto frames = static_cast<int64_t>(exact);
            total += frames;
            resolved.part_frames.push_back(frames);
            // The widest part decides: a mono part and a stereo part make a sequence of two
            // channels.
            resolved.channels = std::max(resolved.channels, table_.at(&element.inner[i]).channels);
        }
        // An empty list ends up here as well. Without this check, fill_sequence() would restart,
        // find no part to play and index past the end of the list.
        if (element.loop && total == 0) {
            return fault_.fail("a looping sequence needs a part longer than 0 ms");
        }
        resolved.length = element.loop ? -1 : total;
        return true;
    }

    double samplerate_;
    SignalFault& fault_;
    std::string& error_;
    ResolvedTable& table_;
};

// ------------------------------------------------- one channel's stream

// The samples of one element on one channel, as a tree of streams that
// mirrors the element's.
class ElementStream {
public:
    ElementStream(const SignalElement& element, const ResolvedTable& table, int64_t channel,
                  double samplerate)
        : element_(element), resolved_(table.at(&element)) {
        // The whole tree below gets the same channel number, so one tree produces one output
        // channel.
        for (const SignalElement& inner : element.inner) {
            inner_.emplace_back(inner, table, channel, samplerate);
        }
        switch (element.kind) {
            case SignalElement::Kind::sine:
                // For example, 441 Hz at 44100 Hz is 0.01 cycles per sample.
                cycles_per_sample_ = element.freq / samplerate;
                break;
            case SignalElement::Kind::noise:
                // Mixing in the channel gives each channel its own noise, while the same seed and
                // channel repeat the same samples in every run.
                seed_ = element.seed * 0x100000001B3ULL + static_cast<uint64_t>(channel);
                break;
            case SignalElement::Kind::file:
                file_channel_ = element.channel >= 0 ? element.channel : channel;
                break;
            case SignalElement::Kind::decay:
                // The gain factor for one sample. With 60 dB per second at 48000 Hz, 48000 steps
                // multiply up to 0.001, which is 60 dB down.
                step_ = std::pow(10.0, -element.db_per_s / (20.0 * samplerate));
                break;
            default:
                break;
        }
        // Must come last: it needs the noise seed and the finished inner streams.
        restart();
    }

    void fill(double* out, int64_t frames) {
        switch (element_.kind) {
            case SignalElement::Kind::silence:
                std::fill(out, out + frames, 0.0);
                break;
            case SignalElement::Kind::constant:
                std::fill(out, out + frames, element_.value);
                break;
            case SignalElement::Kind::sine:
                fill_sine(out, frames);
                break;
            case SignalElement::Kind::noise:
                fill_noise(out, frames);
                break;
            case SignalElement::Kind::file:
                fill_file(out, frames);
                break;
            case SignalElement::Kind::sequence:
                fill_sequence(out, frames);
                break;
            case SignalElement::Kind::decay:
                fill_decay(out, frames);
                break;
        }
    }

    // Back to the first sample, as when a sequence starts the part again.
    void restart() {
        position_ = 0;
        switch (element_.kind) {
            case SignalElement::Kind::noise: {
                // splitmix64 of the seed: a good, never-zero starting state.
                uint64_t z = seed_ + 0x9E3779B97F4A7C15ULL;
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
                // Setting the lowest bit rules out zero, which the shifts in fill_noise() would
                // never leave: the output would then stay at -amp.
                state_ = (z ^ (z >> 31)) | 1;
                break;
            }
            case SignalElement::Kind::sequence:
                part_ = 0;
                // A part of no length is skipped at once.
                while (part_ < inner_.size() && resolved_.part_frames[part_] == 0) {
                    ++part_;
                }
                // Fails when no part has any length; part_ then stands past the end and
                // fill_sequence() gives silence.
                if (part_ < inner_.size()) {
                    inner_[part_].restart();
                }
                break;
            case SignalElement::Kind::decay:
                // The inner signal and the gain go back together, so the fade begins again on the
                // first sample.
                inner_[0].restart();
                gain_ = 1.0;
                break;
            default:
                break;
        }
    }

private:
    void fill_sine(double* out, int64_t frames) {
        constexpr double two_pi = 2.0 * std::numbers::pi;
        const double amp = element_.amp;
        for (int64_t i = 0; i < frames; ++i) {
            // The phase comes from the sample count each time, so a long
            // run does not drift.
            const double cycles = cycles_per_sample_ * static_cast<double>(position_ + i);
            // Only the fraction of a cycle reaches the sine, which keeps its argument small
            // however long the run: 1234.25 cycles become 0.25, the peak of the wave.
            out[i] = amp * std::sin(two_pi * (cycles - std::floor(cycles)));
        }
        position_ += frames;
    }

    void fill_noise(double* out, int64_t frames) {
        const double amp = element_.amp;
        for (int64_t i = 0; i < frames; ++i) {
            state_ ^= state_ >> 12;
            state_ ^= state_ << 25;
            state_ ^= state_ >> 27;
            const uint64_t bits = state_ * 0x2545F4914F6CDD1DULL;
            // The shift keeps the top 53 bits, as many as a double holds exactly. A unit of 0.75
            // comes out as half of amp.
            const double unit = static_cast<double>(bits >> 11) * 0x1.0p-53;  // [0, 1)
            out[i] = amp * (2.0 * unit - 1.0);
        }
    }

    void fill_file(double* out, int64_t frames) {
        // A file has no samples for a channel beyond its own count, so that channel is silent:
        // channel 2 of a stereo file, for instance.
        if (file_channel_ < resolved_.file->channels()) {
            resolved_.file->copy(file_channel_, position_, out, frames);
        } else {
            std::fill(out, out + frames, 0.0);
        }
        position_ += frames;
    }

    // position_ counts the frames into the current part.
    void fill_sequence(double* out, int64_t frames) {
        int64_t done = 0;
        while (done < frames) {
            // Past the last part, a sequence that does not loop stays here, so later calls give
            // silence too. A looping one starts over and goes on filling the same buffer.
            if (part_ >= inner_.size()) {
                if (!element_.loop) {
                    std::fill(out + done, out + frames, 0.0);
                    return;
                }
                restart();
            }
            const int64_t part_frames = resolved_.part_frames[part_];
            // Limited by both the room left in the buffer and the rest of the part, so a longer
            // inner signal is cut at the part's end. With parts of 441 and 221 frames and a buffer
            // of 512, the first call takes 441 and 71 frames, and the next begins with the
            // remaining 150.
            const int64_t take = std::min(frames - done, part_frames - position_);
            inner_[part_].fill(out + done, take);
            done += take;
            position_ += take;
            // A part of 0 frames in the middle takes nothing above and is passed over here at
            // once.
            if (position_ >= part_frames) {
                ++part_;
                position_ = 0;
                if (part_ < inner_.size()) {
                    // The next part may have played in an earlier round of the loop, so it has to
                    // be sent back to its first sample.
                    inner_[part_].restart();
                }
            }
        }
    }

    void fill_decay(double* out, int64_t frames) {
        // 150 dB down is far below anything a meter shows: from there on
        // the signal is exact silence, as a real fade-out ends.
        constexpr double end_gain = 3.1622776601683795e-8;
        // Filled even once the fade has reached silence, so the inner signal keeps its place in
        // time.
        inner_[0].fill(out, frames);
        for (int64_t i = 0; i < frames; ++i) {
            // The gain is applied before it is stepped, so the first sample is at full level. At
            // 60 dB per second the silence starts after 2.5 seconds.
            out[i] = gain_ < end_gain ? 0.0 : out[i] * gain_;
            gain_ *= step_;
        }
    }

    const SignalElement& element_;
    const Resolved& resolved_;
    std::vector<ElementStream> inner_;
    int64_t position_ = 0;            // sine, file: frames played; sequence: into the part
    double cycles_per_sample_ = 0;    // sine
    uint64_t seed_ = 0, state_ = 1;   // noise
    int64_t file_channel_ = 0;        // file
    size_t part_ = 0;                 // sequence
    double step_ = 1.0, gain_ = 1.0;  // decay
};

// ------------------------------------------------------- the source

class DescribedSignal final : public SignalSource {
public:
    DescribedSignal(SignalDescription description, double samplerate)
        : description_(std::move(description)), samplerate_(samplerate) {}

    // Opens the files and counts the parts' frames; false with error set.
    bool resolve(SignalFault& fault, std::string& error) {
        Resolver resolver(samplerate_, fault, error, table_);
        // These are the elements of the source's own copy, not the caller's, so the addresses in
        // the table stay good as long as the source lives.
        for (const SignalElement& element : description_.channels) {
            if (!resolver.resolve(element)) {
                return false;
            }
        }
        return true;
    }

    void fill(double* const* outs, int64_t channels, int64_t frames) override {
        const auto& elements = description_.channels;
        // Streams are made when a channel is first asked for. The last element serves all channels
        // beyond the list: two elements and four channels use elements 0, 1, 1, 1, each with its
        // own channel number.
        while (static_cast<int64_t>(streams_.size()) < channels) {
            const auto c = static_cast<int64_t>(streams_.size());
            // Relies on a list that is not empty, which make_signal() makes sure of.
            const size_t index = std::min(static_cast<size_t>(c), elements.size() - 1);
            streams_.emplace_back(elements[index], table_, c, samplerate_);
            // A channel that joins late starts where the others are.
            skip(streams_.back(), filled_);
        }
        for (int64_t c = 0; c < channels; ++c) {
            streams_[static_cast<size_t>(c)].fill(outs[c], frames);
        }
        // Channels not asked for this time fall behind; bring them along.
        for (size_t c = static_cast<size_t>(channels); c < streams_.size(); ++c) {
            skip(streams_[c], frames);
        }
        filled_ += frames;
    }

    int64_t described_channels() const override {
        const auto& elements = description_.channels;
        // The last element also plays the channels after it, so its own width counts: a single
        // stereo file describes two channels, while three mono elements describe three.
        return std::max(static_cast<int64_t>(elements.size()),
                        table_.at(&elements.back()).channels);
    }

    int64_t length() const override {
        int64_t longest = 0;
        for (const SignalElement& element : description_.channels) {
            const int64_t frames = table_.at(&element).length;
            // One endless channel makes the whole signal endless; otherwise the longest channel
            // decides.
            if (frames < 0) {
                return -1;
            }
            longest = std::max(longest, frames);
        }
        return longest;
    }

private:
    static void skip(ElementStream& stream, int64_t frames) {
        // The samples are produced and dropped, because noise and decay can only move forward one
        // sample at a time. Blocks of at most 4096 frames bound the memory, and with 0 frames the
        // loop does not run.
        std::vector<double> scratch(static_cast<size_t>(std::min<int64_t>(frames, 4096)));
        while (frames > 0) {
            const int64_t take = std::min<int64_t>(frames, static_cast<int64_t>(scratch.size()));
            stream.fill(scratch.data(), take);
            frames -= take;
        }
    }

    // The streams point into the description and the table: neither moves
    // once the source is made.
    SignalDescription description_;
    double samplerate_;
    ResolvedTable table_;
    // Growing this list may move the streams, which does no harm to their references, as those
    // lead to the two members above.
    std::vector<ElementStream> streams_;
    int64_t filled_ = 0;
};

}  // namespace

// Answers null with the error set when the rate, the list or an element cannot be used.
std::unique_ptr<SignalSource> make_signal(const SignalDescription& description, double samplerate,
                                          const std::string& context, std::string& error) {
    SignalFault fault(context, error);
    // The negated comparison also catches NaN, and the second test catches infinity.
    if (!(samplerate > 0) || !std::isfinite(samplerate)) {
        fault.fail("the sample rate must be above 0");
        return nullptr;
    }
    if (description.channels.empty()) {
        fault.fail("an empty list of channel signals");
        return nullptr;
    }
    auto source = std::make_unique<DescribedSignal>(description, samplerate);
    if (!source->resolve(fault, error)) {
        return nullptr;
    }
    return source;
}

std::unique_ptr<SignalSource> make_signal(const Json& description, double samplerate,
                                          std::string& error) {
    const std::string context = "signal";
    // Tested before the description is read, so a bad rate is reported ahead of a bad description.
    if (!(samplerate > 0) || !std::isfinite(samplerate)) {
        error = context + ": the sample rate must be above 0";
        return nullptr;
    }
    const auto read = read_signal(description, context, error);
    if (!read) {
        return nullptr;
    }
    return make_signal(*read, samplerate, context, error);
}

}  // namespace minihost::cli
