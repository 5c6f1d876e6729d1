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

// ------------------------------------------------------------ reading

// Reads one description; every error names its cause in the reader's context.
class SignalReader {
public:
    SignalReader(const std::string& context, std::string& error)
        : context_(context), error_(error) {}

    bool element(const Json& d, int depth, SignalElement& out) {
        if (depth > signal_nesting_limit) {
            return fail("signal elements nest deeper than " + std::to_string(signal_nesting_limit) +
                        " levels");
        }
        if (!d.is_object()) {
            return fail("a signal is an object such as {\"kind\":\"sine\",\"freq\":440}");
        }
        const auto kind_it = d.find("kind");
        if (kind_it == d.end() || !kind_it->is_string()) {
            return fail("a signal needs \"kind\"");
        }
        const std::string& kind = kind_it->get_ref<const std::string&>();
        if (kind == "silence") {
            out.kind = SignalElement::Kind::silence;
            return true;
        }
        if (kind == "constant") {
            out.kind = SignalElement::Kind::constant;
            return number(d, "constant", "value", 0, true, out.value);
        }
        if (kind == "sine") {
            out.kind = SignalElement::Kind::sine;
            return number(d, "sine", "freq", 0, true, out.freq) && amplitude(d, "sine", out.amp);
        }
        if (kind == "noise") {
            out.kind = SignalElement::Kind::noise;
            return noise(d, out);
        }
        if (kind == "file") {
            out.kind = SignalElement::Kind::file;
            return file(d, out);
        }
        if (kind == "sequence") {
            out.kind = SignalElement::Kind::sequence;
            return sequence(d, depth, out);
        }
        if (kind == "decay") {
            out.kind = SignalElement::Kind::decay;
            return decay(d, depth, out);
        }
        return fail("unknown kind " + quoted_for_message(kind) +
                    " (sine, constant, silence, noise, file, sequence, decay)");
    }

    bool fail(const std::string& why) {
        error_ = context_ + ": " + why;
        return false;
    }

private:
    // A number field as the script reads numbers: a JSON number, or "nan",
    // "inf", "-inf"; `fallback` when it is absent and not `required`.
    bool number(const Json& object, const char* kind, const char* key, double fallback,
                bool required, double& out) {
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required) {
                return fail(std::string(kind) + " needs \"" + key + "\"");
            }
            out = fallback;
            return true;
        }
        const auto value = number_from_json(*it);
        if (!value) {
            return fail(std::string("\"") + key + "\" of " + kind + " must be a number");
        }
        out = *value;
        return true;
    }

    // "amp", or "db" as its decibel form; 1 without either.
    bool amplitude(const Json& object, const char* kind, double& out) {
        if (object.contains("db")) {
            double db = 0;
            if (!number(object, kind, "db", 0, true, db)) {
                return false;
            }
            out = std::pow(10.0, db / 20.0);
            return true;
        }
        return number(object, kind, "amp", 1.0, false, out);
    }

    bool noise(const Json& d, SignalElement& out) {
        double seed = 0;
        if (!amplitude(d, "noise", out.amp) || !number(d, "noise", "seed", 0, false, seed)) {
            return false;
        }
        if (!(seed >= 0) || seed != std::floor(seed) || seed > 9.0e18) {
            return fail("\"seed\" of noise must be a whole number, 0 or more");
        }
        out.seed = static_cast<uint64_t>(seed);
        return true;
    }

    bool file(const Json& d, SignalElement& out) {
        const auto path = d.find("path");
        if (path == d.end() || !path->is_string()) {
            return fail("file needs \"path\"");
        }
        out.path = path->get<std::string>();
        double channel = -1;
        if (!number(d, "file", "channel", -1, false, channel)) {
            return false;
        }
        if (d.contains("channel") && (!(channel >= 0) || channel != std::floor(channel) ||
                                      channel > static_cast<double>(1 << 30))) {
            return fail("\"channel\" of file must be a channel number, 0 or more");
        }
        out.channel = static_cast<int64_t>(channel);
        return true;
    }

    bool sequence(const Json& d, int depth, SignalElement& out) {
        const auto parts = d.find("parts");
        if (parts == d.end() || !parts->is_array() || parts->empty()) {
            return fail("sequence needs \"parts\", a list of {\"ms\":M,\"signal\":S}");
        }
        if (const auto it = d.find("loop"); it != d.end()) {
            if (!it->is_boolean()) {
                return fail("\"loop\" of sequence must be true or false");
            }
            out.loop = it->get<bool>();
        }
        // Indexed rather than iterated: the optimiser's null-pointer warning
        // misreads the library's iterators here.
        const Json& list = *parts;
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& part = list[i];
            if (!part.is_object() || !part.contains("signal")) {
                return fail("each sequence part is {\"ms\":M,\"signal\":S}");
            }
            double ms = 0;
            if (!number(part, "sequence part", "ms", 0, true, ms)) {
                return false;
            }
            if (!(ms >= 0) || !std::isfinite(ms)) {
                return fail("\"ms\" of a sequence part must be 0 or more");
            }
            out.part_ms.push_back(ms);
            out.inner.emplace_back();
            if (!element(part["signal"], depth + 1, out.inner.back())) {
                return false;
            }
        }
        return true;
    }

    bool decay(const Json& d, int depth, SignalElement& out) {
        if (!number(d, "decay", "db_per_s", 0, true, out.db_per_s)) {
            return false;
        }
        if (!(out.db_per_s >= 0) || !std::isfinite(out.db_per_s)) {
            return fail("\"db_per_s\" of decay must be 0 or more");
        }
        if (!d.contains("signal")) {
            return fail("decay needs \"signal\"");
        }
        out.inner.emplace_back();
        return element(d["signal"], depth + 1, out.inner.back());
    }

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
        if (position != block_position_ || frames != block_frames_) {
            load(position, frames);
        }
        const std::vector<double>& block = planar_[static_cast<size_t>(channel)];
        std::copy(block.begin(), block.begin() + frames, out);
    }

private:
    void load(int64_t position, int64_t frames) {
        if (reader_->position() != position) {
            reader_->seek(position);
        }
        std::vector<double*> outs;
        for (auto& channel : planar_) {
            channel.resize(static_cast<size_t>(frames));
            outs.push_back(channel.data());
        }
        reader_->read(outs.data(), static_cast<int64_t>(outs.size()), frames);
        block_position_ = position;
        block_frames_ = frames;
    }

    std::unique_ptr<AudioFileReader> reader_;
    std::vector<std::vector<double>> planar_;
    int64_t block_position_ = -1;
    int64_t block_frames_ = -1;
};

// What an element is at one sample rate: its open file, its parts' frame
// counts, its length and channel count.
struct Resolved {
    std::shared_ptr<FileStream> file;
    std::vector<int64_t> part_frames;
    int64_t length = -1;  // -1: for ever
    int64_t channels = 1;
};

using ResolvedTable = std::unordered_map<const SignalElement*, Resolved>;

class Resolver {
public:
    Resolver(double samplerate, SignalReader& reader, std::string& error, ResolvedTable& table)
        : samplerate_(samplerate), reader_(reader), error_(error), table_(table) {}

    bool resolve(const SignalElement& element) {
        for (const SignalElement& inner : element.inner) {
            if (!resolve(inner)) {
                return false;
            }
        }
        Resolved& resolved = table_[&element];
        switch (element.kind) {
            case SignalElement::Kind::file: {
                auto reader = AudioFileReader::open(element.path, error_);
                if (!reader) {
                    return false;
                }
                resolved.file = std::make_shared<FileStream>(std::move(reader));
                resolved.length = resolved.file->frames();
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
    bool sequence(const SignalElement& element, Resolved& resolved) {
        int64_t total = 0;
        for (size_t i = 0; i < element.inner.size(); ++i) {
            const double ms = element.part_ms[i];
            const double exact = std::round(ms * samplerate_ / 1000.0);
            if (!(exact < most_frames) ||
                static_cast<int64_t>(exact) > std::numeric_limits<int64_t>::max() - total) {
                return reader_.fail("a sequence part of " + number_text(ms) +
                                    " ms holds more frames than a signal counts (2^53)");
            }
            const auto frames = static_cast<int64_t>(exact);
            total += frames;
            resolved.part_frames.push_back(frames);
            resolved.channels = std::max(resolved.channels, table_.at(&element.inner[i]).channels);
        }
        if (element.loop && total == 0) {
            return reader_.fail("a looping sequence needs a part longer than 0 ms");
        }
        resolved.length = element.loop ? -1 : total;
        return true;
    }

    double samplerate_;
    SignalReader& reader_;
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
        for (const SignalElement& inner : element.inner) {
            inner_.emplace_back(inner, table, channel, samplerate);
        }
        switch (element.kind) {
            case SignalElement::Kind::sine:
                cycles_per_sample_ = element.freq / samplerate;
                break;
            case SignalElement::Kind::noise:
                seed_ = element.seed * 0x100000001B3ULL + static_cast<uint64_t>(channel);
                break;
            case SignalElement::Kind::file:
                file_channel_ = element.channel >= 0 ? element.channel : channel;
                break;
            case SignalElement::Kind::decay:
                step_ = std::pow(10.0, -element.db_per_s / (20.0 * samplerate));
                break;
            default:
                break;
        }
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
                state_ = (z ^ (z >> 31)) | 1;
                break;
            }
            case SignalElement::Kind::sequence:
                part_ = 0;
                // A part of no length is skipped at once.
                while (part_ < inner_.size() && resolved_.part_frames[part_] == 0) {
                    ++part_;
                }
                if (part_ < inner_.size()) {
                    inner_[part_].restart();
                }
                break;
            case SignalElement::Kind::decay:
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
            const double unit = static_cast<double>(bits >> 11) * 0x1.0p-53;  // [0, 1)
            out[i] = amp * (2.0 * unit - 1.0);
        }
    }

    void fill_file(double* out, int64_t frames) {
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
            if (part_ >= inner_.size()) {
                if (!element_.loop) {
                    std::fill(out + done, out + frames, 0.0);
                    return;
                }
                restart();
            }
            const int64_t part_frames = resolved_.part_frames[part_];
            const int64_t take = std::min(frames - done, part_frames - position_);
            inner_[part_].fill(out + done, take);
            done += take;
            position_ += take;
            if (position_ >= part_frames) {
                ++part_;
                position_ = 0;
                if (part_ < inner_.size()) {
                    inner_[part_].restart();
                }
            }
        }
    }

    void fill_decay(double* out, int64_t frames) {
        // 150 dB down is far below anything a meter shows: from there on
        // the signal is exact silence, as a real fade-out ends.
        constexpr double end_gain = 3.1622776601683795e-8;
        inner_[0].fill(out, frames);
        for (int64_t i = 0; i < frames; ++i) {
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
    bool resolve(SignalReader& reader, std::string& error) {
        Resolver resolver(samplerate_, reader, error, table_);
        for (const SignalElement& element : description_.channels) {
            if (!resolver.resolve(element)) {
                return false;
            }
        }
        return true;
    }

    void fill(double* const* outs, int64_t channels, int64_t frames) override {
        const auto& elements = description_.channels;
        while (static_cast<int64_t>(streams_.size()) < channels) {
            const auto c = static_cast<int64_t>(streams_.size());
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
        return std::max(static_cast<int64_t>(elements.size()),
                        table_.at(&elements.back()).channels);
    }

    int64_t length() const override {
        int64_t longest = 0;
        for (const SignalElement& element : description_.channels) {
            const int64_t frames = table_.at(&element).length;
            if (frames < 0) {
                return -1;
            }
            longest = std::max(longest, frames);
        }
        return longest;
    }

private:
    static void skip(ElementStream& stream, int64_t frames) {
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
    std::vector<ElementStream> streams_;
    int64_t filled_ = 0;
};

}  // namespace

std::optional<SignalDescription> read_signal(const Json& description, const std::string& context,
                                             std::string& error) {
    SignalReader reader(context, error);
    SignalDescription result;
    if (description.is_array()) {
        if (description.empty()) {
            reader.fail("an empty list of channel signals");
            return std::nullopt;
        }
        result.channels.resize(description.size());
        for (size_t i = 0; i < description.size(); ++i) {
            if (!reader.element(description[i], 1, result.channels[i])) {
                return std::nullopt;
            }
        }
    } else {
        result.channels.emplace_back();
        if (!reader.element(description, 1, result.channels.back())) {
            return std::nullopt;
        }
    }
    return result;
}

std::unique_ptr<SignalSource> make_signal(const SignalDescription& description, double samplerate,
                                          const std::string& context, std::string& error) {
    SignalReader reader(context, error);
    if (!(samplerate > 0) || !std::isfinite(samplerate)) {
        reader.fail("the sample rate must be above 0");
        return nullptr;
    }
    if (description.channels.empty()) {
        reader.fail("an empty list of channel signals");
        return nullptr;
    }
    auto source = std::make_unique<DescribedSignal>(description, samplerate);
    if (!source->resolve(reader, error)) {
        return nullptr;
    }
    return source;
}

std::unique_ptr<SignalSource> make_signal(const Json& description, double samplerate,
                                          std::string& error) {
    const std::string context = "signal";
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
