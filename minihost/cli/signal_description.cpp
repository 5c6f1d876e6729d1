/*
 * Turns a JSON value into a checked tree of signal elements, without opening files or knowing a
 * sample rate. read_signal hands each channel's entry to the reader, which picks a branch by
 * "kind" and, for sequences and decays, calls itself one level deeper. A step that fails writes
 * one message to the shared error string and returns false, and that false travels up until
 * read_signal gives nullopt. The first fault is therefore the one reported, and a partly filled
 * result is dropped.
 */
#include "signal_description.hpp"

#include <cmath>

namespace minihost::cli {

namespace {

// Reads one description; every error names its cause in the reader's context.
class SignalReader {
public:
    SignalReader(const std::string& context, std::string& error)
        : context_(context), error_(error) {}

    // `out` must come in freshly made: only the fields of the kind found are written, and the rest
    // keep their defaults. Depth counts from 1, so a sine inside 31 decays sits at depth 32 and is
    // read, while one more decay puts it at 33 and it is refused. The test comes before anything
    // else, which bounds the recursion on deep input.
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
            // The && stops at the first field that fails, so a later one cannot overwrite its
            // message.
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

    // Returns false so that a caller can end with `return fail(...)`; the message replaces
    // whatever the error string held.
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
        // A field that is present but no number is a fault even when it is optional: the fallback
        // serves absence only.
        const auto value = number_from_json(*it);
        if (!value) {
            return fail(std::string("\"") + key + "\" of " + kind + " must be a number");
        }
        out = *value;
        return true;
    }

    // "amp", or "db" as its decibel form; 1 without either.
    bool amplitude(const Json& object, const char* kind, double& out) {
        // "db" wins when both are given, and "amp" is then not even checked. -20 gives 10^-1 =
        // 0.1, 0 gives 1 and 6 gives about 1.995.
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
        // Written as !(seed >= 0) so that NaN fails too. Infinity equals its own floor and is
        // caught by the upper limit, which also keeps the cast below within the range of uint64_t.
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
        // -1 stands for an absent channel only: a written -1 is refused, because the test runs
        // whenever the key is there. NaN fails the first comparison and infinity the last, so the
        // cast below is defined for whatever gets through.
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
            // 0 is allowed, a part that takes no time; NaN and infinity are refused.
            if (!(ms >= 0) || !std::isfinite(ms)) {
                return fail("\"ms\" of a sequence part must be 0 or more");
            }
            // One length and one element are added per part, so part_ms[i] belongs to inner[i].
            // The reference from back() holds during the recursive call, since that call grows
            // only the new element's own `inner`.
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
        // A rate of 0 passes, a signal that does not fall; a negative one, which would make it
        // grow, does not.
        if (!(out.db_per_s >= 0) || !std::isfinite(out.db_per_s)) {
            return fail("\"db_per_s\" of decay must be 0 or more");
        }
        if (!d.contains("signal")) {
            return fail("decay needs \"signal\"");
        }
        out.inner.emplace_back();
        return element(d["signal"], depth + 1, out.inner.back());
    }

    // Both refer to the caller's strings, so a reader must not outlive them; read_signal keeps its
    // reader for one call only.
    const std::string& context_;
    std::string& error_;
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
        // Entry i of the list becomes channels[i]. An entry that is itself a list is refused by
        // element(), which takes objects only.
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

}  // namespace minihost::cli
