// "dsp", "audio", "perform", "advance", "play": the audio chain and virtual
// time.
#include <cmath>
#include <vector>

#include "number_text.hpp"
#include "script_commands.hpp"
#include "signal.hpp"

namespace minihost::cli {

namespace {

std::vector<std::vector<double>> vectors_from_json(const Json& vectors) {
    if (!vectors.is_array()) {
        throw MalformedLine("field \"vectors\" must be an array of arrays");
    }
    std::vector<std::vector<double>> inputs;
    for (const auto& vector : vectors) {
        if (!vector.is_array()) {
            throw MalformedLine("field \"vectors\" must be an array of arrays");
        }
        std::vector<double> samples;
        for (const auto& sample : vector) {
            const auto value = number_from_json(sample);
            if (!value) {
                throw MalformedLine("field \"vectors\" holds a sample that is not a number");
            }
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
        for (const auto& signal : description) {
            ok = ok && names_a_kind(signal);
        }
    }
    if (!ok) {
        throw MalformedLine(
            "field \"signal\" must be a signal object with a \"kind\", or a list of them");
    }
}

// Milliseconds count exactly up to 2^53; past it a step of a few ms can
// leave the time where it was.
constexpr double last_exact_ms = 9007199254740992.0;

// Input buffers a play may ask for: channels x vector doubles.
constexpr double most_play_buffer_bytes = 1024.0 * 1024.0 * 1024.0;

void require_duration(double ms) {
    if (!std::isfinite(ms) || ms < 0) {
        throw Refusal("ms must be a finite number, 0 or more");
    }
    // As a difference: a sum past 2^53 could round back to it.
    if (!(ms <= last_exact_ms - now())) {
        throw Refusal("ms " + number_text(ms) +
                      " would take the time past 2^53 ms, where milliseconds are no longer exact");
    }
}

// Vectors whose durations together reach `ms`: a last part-vector counts
// whole, so that "play" never ends early.
int64_t vectors_for(double ms, const DspSetup& setup) {
    const double exact = ms * setup.samplerate / (static_cast<double>(setup.vector) * 1000.0);
    const double vectors = std::ceil(exact - 1e-9);
    // Every frame of the play is counted exactly.
    if (!(vectors * static_cast<double>(setup.vector) < last_exact_ms)) {
        throw Refusal("a play of " + number_text(ms) + " ms at samplerate " +
                      number_text(setup.samplerate) + " is more frames than can be counted (2^53)");
    }
    return static_cast<int64_t>(vectors);
}

void require_buffer_room(const DspSetup& setup) {
    const double bytes = static_cast<double>(setup.channels) * static_cast<double>(setup.vector) *
                         static_cast<double>(sizeof(double));
    if (bytes > most_play_buffer_bytes) {
        throw Refusal("play needs " + number_text(bytes) + " bytes of input buffers (" +
                      std::to_string(setup.channels) + " channels of " +
                      std::to_string(setup.vector) + " samples); at most 1 GiB");
    }
}

}  // namespace

void command_dsp(ScriptSession& session, const Fields& fields) {
    DspSetup setup;
    setup.channels = fields.integer("channels");
    setup.samplerate = fields.number("samplerate");
    setup.vector = fields.integer("vector");
    setup.connected = fields.boolean_or("connected", setup.channels > 0);
    Box& box = session.box();
    if (setup.channels < 0) {
        throw Refusal("channels must be 0 or more");
    }
    if (setup.vector < 0) {
        throw Refusal("vector must be 0 or more");
    }

    const bool perform = box.dsp(setup.channels, setup.samplerate, setup.vector, setup.connected);
    session.set_dsp(setup);
    session.output().write({{"event", "dsp"}, {"perform", perform}});
}

void command_audio(ScriptSession& session, const Fields& fields) {
    const bool on = fields.boolean("on");
    Box& box = session.box();
    if (on) {
        throw Refusal("audio starts again only with a new \"dsp\"");
    }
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
    if (!session.dsp()) {
        throw Refusal("play needs a \"dsp\" first");
    }
    const DspSetup setup = *session.dsp();
    if (setup.vector <= 0 || !(setup.samplerate > 0)) {
        throw Refusal("play needs a \"dsp\" with a vector of 1 or more and a positive samplerate");
    }

    const int64_t vectors = vectors_for(ms, setup);
    if (vectors > 0) {
        require_buffer_room(setup);
    }

    const std::string context = "signal";
    std::string error;
    const auto read = read_signal(description, context, error);
    if (!read) {
        throw Refusal(error);
    }
    const auto source = make_signal(*read, setup.samplerate, context, error);
    if (source == nullptr) {
        throw Refusal(error);
    }
    play_signal(box, *source, setup, vectors);
}

}  // namespace minihost::cli
