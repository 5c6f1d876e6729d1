/*
 * Turns the text of a signal option into a description that read_signal has accepted. The trimmed
 * text decides the form: the word default, JSON if it begins with a brace or bracket, or else a
 * comma list whose entries become JSON objects one by one. Both public functions take the same two
 * steps, signal_json and then read_signal, and differ only in which form they hand back. A failure
 * is an empty optional, with its message in the caller's error string.
 */
#include "run_signal_text.hpp"

#include <cctype>
#include <vector>

#include "decimal_reader.hpp"
#include "run_config.hpp"
#include "run_default_signal.hpp"

namespace minihost::cli {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    // The cast is needed because isspace is undefined for negative values, which the bytes of a
    // non-ASCII path can be where char is signed.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Gives at least one part, and keeps empty ones: "a,,b" gives three parts and "a," gives two, so
// that callers can refuse them.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        // When no separator is left, the count is far larger than the rest of the text, and substr
        // stops at its end.
        parts.push_back(trimmed(text.substr(start, at - start)));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// Every number of the compact text is read by the command's one decimal
// reader, so "inf", "nan", hexadecimal and trailing words are refused here
// as they are in the options, with the field they were given for.
class EntryReader {
public:
    // Keeps references to both strings, so they must outlive the reader.
    EntryReader(const std::string& token, std::string& error) : token_(token), error_(error) {}

    // For an entry of the wrong shape: the message quotes the whole entry, where refuse names a
    // single field. Both return false, so a method can end with them.
    bool fail(const std::string& why) {
        error_ = "bad signal '" + one_line(token_) + "': " + why;
        return false;
    }

    // The output is left untouched when the text is refused.
    bool decimal(const std::string& field, const std::string& text, double& out) {
        const std::optional<double> value = read_decimal(text);
        if (!value) {
            return refuse(field, text, "is not a finite decimal number");
        }
        out = *value;
        return true;
    }

    // "0.5" into {"amp":0.5}, "-6dB" into {"db":-6}.
    bool amplitude(const std::string& kind, const std::string& text, Json& entry) {
        const std::string field = kind + " amplitude";
        // A bare "dB" has no number before it, so it goes on to the linear reading and is refused
        // there. The key written, db or amp, records which unit the number is in.
        if (text.size() > 2) {
            const std::string unit = text.substr(text.size() - 2);
            if (unit == "dB" || unit == "db" || unit == "DB") {
                const std::optional<double> db = read_decimal(text.substr(0, text.size() - 2));
                if (!db) {
                    return refuse(field, text, "is not a finite decimal number of dB");
                }
                entry["db"] = *db;
                return true;
            }
        }
        const std::optional<double> amp = read_decimal(text);
        if (!amp) {
            return refuse(field, text, "is not a finite decimal number, linear or in dB (as -6dB)");
        }
        entry["amp"] = *amp;
        return true;
    }

    // A noise seed: a whole number within what the JSON form takes.
    bool seed(const std::string& text, Json& entry) {
        constexpr long long most = 9'000'000'000'000'000'000LL;
        const std::optional<long long> seed = read_whole(text);
        if (!seed || *seed < 0 || *seed > most) {
            return refuse("noise seed", text,
                          "is not a whole number from 0 to " + std::to_string(most));
        }
        // The value is known not to be negative here, so the cast keeps it as it is.
        entry["seed"] = static_cast<unsigned long long>(*seed);
        return true;
    }

private:
    bool refuse(const std::string& field, const std::string& text, const std::string& why) {
        error_ = "bad signal: " + field + " " + quoted_for_message(text) + " " + why;
        return false;
    }

    const std::string& token_;
    std::string& error_;
};

std::optional<Json> parse_entry(const std::string& token, std::string& error) {
    EntryReader read(token, error);
    // Handled before the split at colons, so that a path keeps its own: "file:C:/a.wav" gives
    // "C:/a.wav". The list has been split at commas by then, so a path with a comma needs the JSON
    // form.
    if (token.rfind("file:", 0) == 0) {
        if (token.size() == 5) {
            read.fail("file needs a path");
            return std::nullopt;
        }
        return Json{{"kind", "file"}, {"path", token.substr(5)}};
    }
    const std::vector<std::string> fields = split(token, ':');
    const std::string& kind = fields[0];
    // Empty fields count too: "silence:" has one argument and is refused.
    const size_t args = fields.size() - 1;
    if (kind == "silence") {
        if (args != 0) {
            read.fail("silence takes nothing");
            return std::nullopt;
        }
        return Json{{"kind", "silence"}};
    }
    if (kind == "constant") {
        double value = 0;
        if (args != 1) {
            read.fail("use constant:VALUE");
            return std::nullopt;
        }
        if (!read.decimal("constant value", fields[1], value)) {
            return std::nullopt;
        }
        return Json{{"kind", "constant"}, {"value", value}};
    }
    if (kind == "sine") {
        double freq = 0;
        // "sine:440:-6dB" has two arguments and becomes kind sine, freq 440 and db -6. Without the
        // third field no amplitude key is written at all, and the default is left to whoever reads
        // the description.
        if (args < 1 || args > 2) {
            read.fail("use sine:FREQ or sine:FREQ:AMP (AMP linear, or in dB as -6dB)");
            return std::nullopt;
        }
        if (!read.decimal("sine frequency", fields[1], freq)) {
            return std::nullopt;
        }
        Json entry{{"kind", "sine"}, {"freq", freq}};
        if (args == 2 && !read.amplitude("sine", fields[2], entry)) {
            return std::nullopt;
        }
        return entry;
    }
    if (kind == "noise") {
        Json entry{{"kind", "noise"}};
        // The seed is told by its place, so it can only be given after an amplitude, as in
        // "noise:0.1:7".
        if (args > 2) {
            read.fail("use noise, noise:AMP or noise:AMP:SEED");
            return std::nullopt;
        }
        if (args >= 1 && !read.amplitude("noise", fields[1], entry)) {
            return std::nullopt;
        }
        if (args == 2 && !read.seed(fields[2], entry)) {
            return std::nullopt;
        }
        return entry;
    }
    // Kinds are compared exactly, so "Sine" ends here too.
    read.fail("unknown kind (sine, noise, constant, silence, file, or JSON)");
    return std::nullopt;
}

// The description in its JSON form, before it is checked.
std::optional<Json> signal_json(const std::string& text, std::string& error) {
    const std::string described = trimmed(text);
    if (described.empty()) {
        error = "bad signal: it is empty";
        return std::nullopt;
    }
    if (described == "default") {
        return default_signal().description;
    }
    if (described.front() == '{' || described.front() == '[') {
        std::string why;
        auto parsed = parse_json_line(described, why);
        if (!parsed) {
            error = "bad signal: not valid JSON (" + why + ")";
        }
        // Empty when the parsing failed, with the error set above.
        return parsed;
    }
    Json entries = Json::array();
    for (const std::string& token : split(described, ',')) {
        // Refused, not skipped: each entry stands for a channel, and skipping one would move those
        // after it down by one.
        if (token.empty()) {
            error = "bad signal '" + one_line(described) + "': an empty entry";
            return std::nullopt;
        }
        auto entry = parse_entry(token, error);
        if (!entry) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    // One entry is handed on as a plain object, not as a list of one.
    if (entries.size() == 1) {
        return entries[0];
    }
    return entries;
}

}  // namespace

std::optional<SignalDescription> read_signal_text(const std::string& text, std::string& error) {
    const auto json = signal_json(text, error);
    if (!json) {
        return std::nullopt;
    }
    return read_signal(*json, "bad signal", error);
}

// The description that read_signal makes is dropped; the call is there for its check, so that no
// JSON is handed back which read_signal would refuse.
std::optional<Json> parse_signal_text(const std::string& text, std::string& error) {
    auto json = signal_json(text, error);
    if (!json || !read_signal(*json, "bad signal", error)) {
        return std::nullopt;
    }
    return json;
}

}  // namespace minihost::cli
