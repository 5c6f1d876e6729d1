#include "signal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio_file.hpp"

namespace minihost::cli {

namespace {

// ------------------------------------------------------------ numbers

// A number field as the script reads numbers: a JSON number, or "nan",
// "inf", "-inf"; `fallback` when it is absent and not `required`.
bool field_number(const Json& object, const char* kind, const char* key, double fallback,
                  bool required, double& out, std::string& error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) {
            error = std::string("signal: ") + kind + " needs \"" + key + "\"";
            return false;
        }
        out = fallback;
        return true;
    }
    const auto number = number_from_json(*it);
    if (!number) {
        error = std::string("signal: \"") + key + "\" of " + kind + " must be a number";
        return false;
    }
    out = *number;
    return true;
}

// "amp", or "db" as its decibel form; 1 without either.
bool field_amplitude(const Json& object, const char* kind, double& out, std::string& error) {
    if (object.contains("db")) {
        double db = 0;
        if (!field_number(object, kind, "db", 0, true, db, error)) return false;
        out = std::pow(10.0, db / 20.0);
        return true;
    }
    return field_number(object, kind, "amp", 1.0, false, out, error);
}

// ------------------------------------------------- one channel's stream

class ChannelSignal {
public:
    virtual ~ChannelSignal() = default;
    virtual void fill(double* out, int64_t frames) = 0;
    // Back to the first sample, as when a sequence starts the part again.
    virtual void restart() = 0;
};

class Silence final : public ChannelSignal {
public:
    void fill(double* out, int64_t frames) override { std::fill(out, out + frames, 0.0); }
    void restart() override {}
};

class Constant final : public ChannelSignal {
public:
    explicit Constant(double value) : value_(value) {}
    void fill(double* out, int64_t frames) override { std::fill(out, out + frames, value_); }
    void restart() override {}

private:
    double value_;
};

class Sine final : public ChannelSignal {
public:
    Sine(double freq, double amp, double samplerate)
        : cycles_per_sample_(freq / samplerate), amp_(amp) {}
    void fill(double* out, int64_t frames) override {
        constexpr double two_pi = 2.0 * std::numbers::pi;
        for (int64_t i = 0; i < frames; ++i) {
            // The phase comes from the sample count each time, so a long
            // run does not drift.
            const double cycles = cycles_per_sample_ * static_cast<double>(n_ + i);
            out[i] = amp_ * std::sin(two_pi * (cycles - std::floor(cycles)));
        }
        n_ += frames;
    }
    void restart() override { n_ = 0; }

private:
    double cycles_per_sample_;
    double amp_;
    int64_t n_ = 0;
};

class Noise final : public ChannelSignal {
public:
    Noise(double amp, uint64_t seed) : amp_(amp), seed_(seed) { restart(); }
    void fill(double* out, int64_t frames) override {
        for (int64_t i = 0; i < frames; ++i) {
            state_ ^= state_ >> 12;
            state_ ^= state_ << 25;
            state_ ^= state_ >> 27;
            const uint64_t bits = state_ * 0x2545F4914F6CDD1DULL;
            const double unit = static_cast<double>(bits >> 11) * 0x1.0p-53;  // [0, 1)
            out[i] = amp_ * (2.0 * unit - 1.0);
        }
    }
    void restart() override {
        // splitmix64 of the seed: a good, never-zero starting state.
        uint64_t z = seed_ + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        state_ = (z ^ (z >> 31)) | 1;
    }

private:
    double amp_;
    uint64_t seed_;
    uint64_t state_ = 1;
};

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
        if (position != block_position_ || frames != block_frames_) load(position, frames);
        const std::vector<double>& block = planar_[static_cast<size_t>(channel)];
        std::copy(block.begin(), block.begin() + frames, out);
    }

private:
    void load(int64_t position, int64_t frames) {
        if (reader_->position() != position) reader_->seek(position);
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

class FileChannel final : public ChannelSignal {
public:
    FileChannel(std::shared_ptr<FileStream> stream, int64_t channel)
        : stream_(std::move(stream)), channel_(channel) {}
    void fill(double* out, int64_t frames) override {
        if (channel_ < stream_->channels()) {
            stream_->copy(channel_, position_, out, frames);
        } else {
            std::fill(out, out + frames, 0.0);
        }
        position_ += frames;
    }
    void restart() override { position_ = 0; }

private:
    std::shared_ptr<FileStream> stream_;
    int64_t channel_;
    int64_t position_ = 0;
};

class Sequence final : public ChannelSignal {
public:
    struct Part {
        int64_t frames;
        std::unique_ptr<ChannelSignal> signal;
    };
    Sequence(std::vector<Part> parts, bool loop) : parts_(std::move(parts)), loop_(loop) {}

    void fill(double* out, int64_t frames) override {
        int64_t done = 0;
        while (done < frames) {
            if (part_ >= parts_.size()) {
                if (!loop_) {
                    std::fill(out + done, out + frames, 0.0);
                    return;
                }
                restart();
            }
            Part& part = parts_[part_];
            const int64_t take = std::min(frames - done, part.frames - into_part_);
            part.signal->fill(out + done, take);
            done += take;
            into_part_ += take;
            if (into_part_ >= part.frames) {
                ++part_;
                into_part_ = 0;
                if (part_ < parts_.size()) parts_[part_].signal->restart();
            }
        }
    }
    void restart() override {
        part_ = 0;
        into_part_ = 0;
        // A part of no length is skipped at once.
        while (part_ < parts_.size() && parts_[part_].frames == 0) ++part_;
        if (part_ < parts_.size()) parts_[part_].signal->restart();
    }

private:
    std::vector<Part> parts_;
    bool loop_;
    size_t part_ = 0;
    int64_t into_part_ = 0;
};

class Decay final : public ChannelSignal {
public:
    Decay(std::unique_ptr<ChannelSignal> signal, double db_per_s, double samplerate)
        : signal_(std::move(signal)), step_(std::pow(10.0, -db_per_s / (20.0 * samplerate))) {}
    void fill(double* out, int64_t frames) override {
        // 150 dB down is far below anything a meter shows: from there on
        // the signal is exact silence, as a real fade-out ends.
        constexpr double end_gain = 3.1622776601683795e-8;
        signal_->fill(out, frames);
        for (int64_t i = 0; i < frames; ++i) {
            out[i] = gain_ < end_gain ? 0.0 : out[i] * gain_;
            gain_ *= step_;
        }
    }
    void restart() override {
        signal_->restart();
        gain_ = 1.0;
    }

private:
    std::unique_ptr<ChannelSignal> signal_;
    double step_;
    double gain_ = 1.0;
};

// ------------------------------------------- parsed descriptions

// A checked description; it makes the stream of any channel it serves.
class Element {
public:
    virtual ~Element() = default;
    virtual std::unique_ptr<ChannelSignal> make(int64_t channel) const = 0;
    virtual int64_t channels() const { return 1; }
    virtual int64_t length() const { return -1; }
};

class SilenceElement final : public Element {
public:
    std::unique_ptr<ChannelSignal> make(int64_t) const override {
        return std::make_unique<Silence>();
    }
};

class ConstantElement final : public Element {
public:
    explicit ConstantElement(double value) : value_(value) {}
    std::unique_ptr<ChannelSignal> make(int64_t) const override {
        return std::make_unique<Constant>(value_);
    }

private:
    double value_;
};

class SineElement final : public Element {
public:
    SineElement(double freq, double amp, double samplerate)
        : freq_(freq), amp_(amp), samplerate_(samplerate) {}
    std::unique_ptr<ChannelSignal> make(int64_t) const override {
        return std::make_unique<Sine>(freq_, amp_, samplerate_);
    }

private:
    double freq_, amp_, samplerate_;
};

class NoiseElement final : public Element {
public:
    NoiseElement(double amp, uint64_t seed) : amp_(amp), seed_(seed) {}
    std::unique_ptr<ChannelSignal> make(int64_t channel) const override {
        return std::make_unique<Noise>(amp_,
                                       seed_ * 0x100000001B3ULL + static_cast<uint64_t>(channel));
    }

private:
    double amp_;
    uint64_t seed_;
};

class FileElement final : public Element {
public:
    FileElement(std::shared_ptr<FileStream> stream, int64_t fixed_channel)
        : stream_(std::move(stream)), fixed_channel_(fixed_channel) {}
    std::unique_ptr<ChannelSignal> make(int64_t channel) const override {
        return std::make_unique<FileChannel>(stream_,
                                             fixed_channel_ >= 0 ? fixed_channel_ : channel);
    }
    int64_t channels() const override { return fixed_channel_ >= 0 ? 1 : stream_->channels(); }
    int64_t length() const override { return stream_->frames(); }

private:
    std::shared_ptr<FileStream> stream_;
    int64_t fixed_channel_;
};

class SequenceElement final : public Element {
public:
    struct Part {
        int64_t frames;
        std::unique_ptr<Element> element;
    };
    SequenceElement(std::vector<Part> parts, bool loop) : parts_(std::move(parts)), loop_(loop) {}
    std::unique_ptr<ChannelSignal> make(int64_t channel) const override {
        std::vector<Sequence::Part> parts;
        for (const Part& part : parts_) parts.push_back({part.frames, part.element->make(channel)});
        auto sequence = std::make_unique<Sequence>(std::move(parts), loop_);
        sequence->restart();
        return sequence;
    }
    int64_t channels() const override {
        int64_t most = 1;
        for (const Part& part : parts_) most = std::max(most, part.element->channels());
        return most;
    }
    int64_t length() const override {
        if (loop_) return -1;
        int64_t total = 0;
        for (const Part& part : parts_) total += part.frames;
        return total;
    }

private:
    std::vector<Part> parts_;
    bool loop_;
};

class DecayElement final : public Element {
public:
    DecayElement(std::unique_ptr<Element> inner, double db_per_s, double samplerate)
        : inner_(std::move(inner)), db_per_s_(db_per_s), samplerate_(samplerate) {}
    std::unique_ptr<ChannelSignal> make(int64_t channel) const override {
        return std::make_unique<Decay>(inner_->make(channel), db_per_s_, samplerate_);
    }
    int64_t channels() const override { return inner_->channels(); }
    int64_t length() const override { return inner_->length(); }

private:
    std::unique_ptr<Element> inner_;
    double db_per_s_, samplerate_;
};

std::unique_ptr<Element> parse_element(const Json& d, double samplerate, std::string& error);

std::unique_ptr<Element> parse_sequence(const Json& d, double samplerate, std::string& error) {
    const auto parts = d.find("parts");
    if (parts == d.end() || !parts->is_array() || parts->empty()) {
        error = "signal: sequence needs \"parts\", a list of {\"ms\":M,\"signal\":S}";
        return nullptr;
    }
    bool loop = false;
    if (const auto it = d.find("loop"); it != d.end()) {
        if (!it->is_boolean()) {
            error = "signal: \"loop\" of sequence must be true or false";
            return nullptr;
        }
        loop = it->get<bool>();
    }
    std::vector<SequenceElement::Part> made;
    int64_t total = 0;
    // Indexed rather than iterated: the optimiser's null-pointer warning
    // misreads the library's iterators here.
    const Json& list = *parts;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& part = list[i];
        if (!part.is_object() || !part.contains("signal")) {
            error = "signal: each sequence part is {\"ms\":M,\"signal\":S}";
            return nullptr;
        }
        double ms = 0;
        if (!field_number(part, "sequence part", "ms", 0, true, ms, error)) return nullptr;
        if (!(ms >= 0) || !std::isfinite(ms)) {
            error = "signal: \"ms\" of a sequence part must be 0 or more";
            return nullptr;
        }
        auto element = parse_element(part["signal"], samplerate, error);
        if (!element) return nullptr;
        const auto frames = static_cast<int64_t>(std::llround(ms * samplerate / 1000.0));
        total += frames;
        made.push_back({frames, std::move(element)});
    }
    if (loop && total == 0) {
        error = "signal: a looping sequence needs a part longer than 0 ms";
        return nullptr;
    }
    return std::make_unique<SequenceElement>(std::move(made), loop);
}

std::unique_ptr<Element> parse_element(const Json& d, double samplerate, std::string& error) {
    if (!d.is_object()) {
        error = "signal: a signal is an object such as {\"kind\":\"sine\",\"freq\":440}";
        return nullptr;
    }
    const auto kind_it = d.find("kind");
    if (kind_it == d.end() || !kind_it->is_string()) {
        error = "signal: a signal needs \"kind\"";
        return nullptr;
    }
    const std::string kind = kind_it->get<std::string>();
    if (kind == "silence") return std::make_unique<SilenceElement>();
    if (kind == "constant") {
        double value = 0;
        if (!field_number(d, "constant", "value", 0, true, value, error)) return nullptr;
        return std::make_unique<ConstantElement>(value);
    }
    if (kind == "sine") {
        double freq = 0, amp = 1;
        if (!field_number(d, "sine", "freq", 0, true, freq, error)) return nullptr;
        if (!field_amplitude(d, "sine", amp, error)) return nullptr;
        return std::make_unique<SineElement>(freq, amp, samplerate);
    }
    if (kind == "noise") {
        double amp = 1, seed = 0;
        if (!field_amplitude(d, "noise", amp, error)) return nullptr;
        if (!field_number(d, "noise", "seed", 0, false, seed, error)) return nullptr;
        if (!(seed >= 0) || seed != std::floor(seed) || seed > 9.0e18) {
            error = "signal: \"seed\" of noise must be a whole number, 0 or more";
            return nullptr;
        }
        return std::make_unique<NoiseElement>(amp, static_cast<uint64_t>(seed));
    }
    if (kind == "file") {
        const auto path = d.find("path");
        if (path == d.end() || !path->is_string()) {
            error = "signal: file needs \"path\"";
            return nullptr;
        }
        double channel = -1;
        if (!field_number(d, "file", "channel", -1, false, channel, error)) return nullptr;
        if (d.contains("channel") && (!(channel >= 0) || channel != std::floor(channel))) {
            error = "signal: \"channel\" of file must be a channel number, 0 or more";
            return nullptr;
        }
        auto reader = AudioFileReader::open(path->get<std::string>(), error);
        if (!reader) return nullptr;
        return std::make_unique<FileElement>(std::make_shared<FileStream>(std::move(reader)),
                                             static_cast<int64_t>(channel));
    }
    if (kind == "sequence") return parse_sequence(d, samplerate, error);
    if (kind == "decay") {
        double rate = 0;
        if (!field_number(d, "decay", "db_per_s", 0, true, rate, error)) return nullptr;
        if (!(rate >= 0) || !std::isfinite(rate)) {
            error = "signal: \"db_per_s\" of decay must be 0 or more";
            return nullptr;
        }
        if (!d.contains("signal")) {
            error = "signal: decay needs \"signal\"";
            return nullptr;
        }
        auto inner = parse_element(d["signal"], samplerate, error);
        if (!inner) return nullptr;
        return std::make_unique<DecayElement>(std::move(inner), rate, samplerate);
    }
    error = "signal: unknown kind \"" + kind +
            "\" (sine, constant, silence, noise, file, sequence, decay)";
    return nullptr;
}

// ------------------------------------------------------- the source

class DescribedSignal final : public SignalSource {
public:
    explicit DescribedSignal(std::vector<std::unique_ptr<Element>> elements)
        : elements_(std::move(elements)) {}

    void fill(double* const* outs, int64_t channels, int64_t frames) override {
        while (static_cast<int64_t>(streams_.size()) < channels) {
            const auto c = static_cast<int64_t>(streams_.size());
            const size_t index = std::min(static_cast<size_t>(c), elements_.size() - 1);
            auto stream = elements_[index]->make(c);
            // A channel that joins late starts where the others are.
            skip(*stream, filled_);
            streams_.push_back(std::move(stream));
        }
        for (int64_t c = 0; c < channels; ++c)
            streams_[static_cast<size_t>(c)]->fill(outs[c], frames);
        // Channels not asked for this time fall behind; bring them along.
        for (size_t c = static_cast<size_t>(channels); c < streams_.size(); ++c) {
            skip(*streams_[c], frames);
        }
        filled_ += frames;
    }

    int64_t described_channels() const override {
        return std::max(static_cast<int64_t>(elements_.size()), elements_.back()->channels());
    }

    int64_t length() const override {
        int64_t longest = 0;
        for (const auto& element : elements_) {
            const int64_t frames = element->length();
            if (frames < 0) return -1;
            longest = std::max(longest, frames);
        }
        return longest;
    }

private:
    static void skip(ChannelSignal& stream, int64_t frames) {
        std::vector<double> scratch(static_cast<size_t>(std::min<int64_t>(frames, 4096)));
        while (frames > 0) {
            const int64_t take = std::min<int64_t>(frames, static_cast<int64_t>(scratch.size()));
            stream.fill(scratch.data(), take);
            frames -= take;
        }
    }

    std::vector<std::unique_ptr<Element>> elements_;
    std::vector<std::unique_ptr<ChannelSignal>> streams_;
    int64_t filled_ = 0;
};

}  // namespace

std::unique_ptr<SignalSource> make_signal(const Json& description, double samplerate,
                                          std::string& error) {
    if (!(samplerate > 0) || !std::isfinite(samplerate)) {
        error = "signal: the sample rate must be above 0";
        return nullptr;
    }
    std::vector<std::unique_ptr<Element>> elements;
    if (description.is_array()) {
        if (description.empty()) {
            error = "signal: an empty list of channel signals";
            return nullptr;
        }
        for (const Json& entry : description) {
            auto element = parse_element(entry, samplerate, error);
            if (!element) return nullptr;
            elements.push_back(std::move(element));
        }
    } else {
        auto element = parse_element(description, samplerate, error);
        if (!element) return nullptr;
        elements.push_back(std::move(element));
    }
    return std::make_unique<DescribedSignal>(std::move(elements));
}

}  // namespace minihost::cli
