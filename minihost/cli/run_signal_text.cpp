#include "run_signal_text.hpp"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "run_default_signal.hpp"

namespace minihost::cli {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(trimmed(text.substr(start, at - start)));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

bool parse_double(const std::string& text, double& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// "0.5" into {"amp":0.5}, "-6dB" into {"db":-6}.
bool put_amplitude(const std::string& text, Json& entry) {
    double value = 0;
    if (text.size() > 2) {
        const std::string unit = text.substr(text.size() - 2);
        if ((unit == "dB" || unit == "db" || unit == "DB") &&
            parse_double(text.substr(0, text.size() - 2), value)) {
            entry["db"] = value;
            return true;
        }
    }
    if (!parse_double(text, value)) {
        return false;
    }
    entry["amp"] = value;
    return true;
}

std::optional<Json> parse_entry(const std::string& token, std::string& error) {
    auto fail = [&](const std::string& why) -> std::optional<Json> {
        error = "bad signal '" + token + "': " + why;
        return std::nullopt;
    };
    if (token.rfind("file:", 0) == 0) {
        if (token.size() == 5) {
            return fail("file needs a path");
        }
        return Json{{"kind", "file"}, {"path", token.substr(5)}};
    }
    const std::vector<std::string> fields = split(token, ':');
    const std::string& kind = fields[0];
    const size_t args = fields.size() - 1;
    if (kind == "silence") {
        if (args != 0) {
            return fail("silence takes nothing");
        }
        return Json{{"kind", "silence"}};
    }
    if (kind == "constant") {
        double value = 0;
        if (args != 1 || !parse_double(fields[1], value)) {
            return fail("use constant:VALUE");
        }
        return Json{{"kind", "constant"}, {"value", value}};
    }
    if (kind == "sine") {
        double freq = 0;
        if (args < 1 || args > 2 || !parse_double(fields[1], freq)) {
            return fail("use sine:FREQ or sine:FREQ:AMP (AMP linear, or in dB as -6dB)");
        }
        Json entry{{"kind", "sine"}, {"freq", freq}};
        if (args == 2 && !put_amplitude(fields[2], entry)) {
            return fail("AMP is not a level");
        }
        return entry;
    }
    if (kind == "noise") {
        Json entry{{"kind", "noise"}};
        if (args > 2) {
            return fail("use noise, noise:AMP or noise:AMP:SEED");
        }
        if (args >= 1 && !put_amplitude(fields[1], entry)) {
            return fail("AMP is not a level");
        }
        if (args == 2) {
            char* end = nullptr;
            const unsigned long long seed = std::strtoull(fields[2].c_str(), &end, 10);
            if (fields[2].empty() || *end != '\0' || fields[2][0] == '-') {
                return fail("SEED is not a whole number");
            }
            entry["seed"] = seed;
        }
        return entry;
    }
    return fail("unknown kind (sine, noise, constant, silence, file, or JSON)");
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
        return parsed;
    }
    Json entries = Json::array();
    for (const std::string& token : split(described, ',')) {
        if (token.empty()) {
            error = "bad signal '" + described + "': an empty entry";
            return std::nullopt;
        }
        auto entry = parse_entry(token, error);
        if (!entry) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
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

std::optional<Json> parse_signal_text(const std::string& text, std::string& error) {
    auto json = signal_json(text, error);
    if (!json || !read_signal(*json, "bad signal", error)) {
        return std::nullopt;
    }
    return json;
}

}  // namespace minihost::cli
