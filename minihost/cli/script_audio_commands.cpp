// "dsp", "audio", "perform", "advance", "play": the audio chain and virtual
// time.
#include <cmath>
#include <vector>

#include "script_commands.hpp"
#include "signal.hpp"

namespace minihost::cli {

namespace {

std::vector<std::vector<double>> vectors_from_json(const Json& vectors) {
    if (!vectors.is_array()) throw MalformedLine("field \"vectors\" must be an array of arrays");
    std::vector<std::vector<double>> inputs;
    for (const auto& vector : vectors) {
        if (!vector.is_array()) {
            throw MalformedLine("field \"vectors\" must be an array of arrays");
        }
        std::vector<double> samples;
        for (const auto& sample : vector) {
            const auto value = number_from_json(sample);
            if (!value)
                throw MalformedLine("field \"vectors\" holds a sample that is not a number");
            samples.push_back(*value);
        }
        if (!inputs.empty() && samples.size() != inputs.front().size()) {
            throw MalformedLine("field \"vectors\" holds vectors of different lengths");
        }
        inputs.push_back(std::move(samples));
    }
    return inputs;
}

bool names_a_kind(const Json& signal) {
    return signal.is_object() && signal.contains("kind") && signal["kind"].is_string();
}

// A signal, or a list of them, each naming its kind: anything else cannot be
// played at all. What a kind needs besides is the signal maker's to judge.
void require_signal_shape(const Json& description) {
    bool ok = names_a_kind(description);
    if (description.is_array()) {
        ok = !description.empty();
        for (const auto& signal : description) ok = ok && names_a_kind(signal);
    }
    if (!ok) {
        throw MalformedLine(
            "field \"signal\" must be a signal object with a \"kind\", or a list of them");
    }
}

void require_duration(double ms) {
    if (!std::isfinite(ms) || ms < 0) throw Refusal("ms must be a finite number, 0 or more");
}

// Vectors whose durations together reach `ms`: a last part-vector counts
// whole, so that "play" never ends early.
int64_t vectors_for(double ms, const DspSetup& setup) {
    const double exact = ms * setup.samplerate / (static_cast<double>(setup.vector) * 1000.0);
    return static_cast<int64_t>(std::ceil(exact - 1e-9));
}

}  // namespace

void command_dsp(ScriptSession& session, const Fields& fields) {
    DspSetup setup;
    setup.channels = fields.integer("channels");
    setup.samplerate = fields.number("samplerate");
    setup.vector = fields.integer("vector");
    setup.connected = fields.boolean_or("connected", setup.channels > 0);
    Box& box = session.box();
    if (setup.channels < 0) throw Refusal("channels must be 0 or more");
    if (setup.vector < 0) throw Refusal("vector must be 0 or more");

    const bool perform = box.dsp(setup.channels, setup.samplerate, setup.vector, setup.connected);
    session.set_dsp(setup);
    session.output().write({{"event", "dsp"}, {"perform", perform}});
}

void command_audio(ScriptSession& session, const Fields& fields) {
    const bool on = fields.boolean("on");
    Box& box = session.box();
    if (on) throw Refusal("audio starts again only with a new \"dsp\"");
    box.audio_off();
}

void command_perform(ScriptSession& session, const Fields& fields) {
    const auto inputs = vectors_from_json(fields.json("vectors"));
    const bool ran = session.box().perform(inputs);
    session.output().write({{"event", "perform"}, {"ran", ran}});
}

void command_advance(ScriptSession&, const Fields& fields) {
    const double ms = fields.number("ms");
    require_duration(ms);
    advance(ms);
}

void command_play(ScriptSession& session, const Fields& fields) {
    const double ms = fields.number("ms");
    const Json& description = fields.json("signal");
    require_signal_shape(description);
    Box& box = session.box();
    require_duration(ms);
    if (!session.dsp()) throw Refusal("play needs a \"dsp\" first");
    const DspSetup setup = *session.dsp();
    if (setup.vector <= 0 || !(setup.samplerate > 0)) {
        throw Refusal("play needs a \"dsp\" with a vector of 1 or more and a positive samplerate");
    }

    std::string error;
    const auto source = make_signal(description, setup.samplerate, error);
    if (source == nullptr) throw Refusal(error);

    play_signal(box, *source, setup, vectors_for(ms, setup));
}

}  // namespace minihost::cli
