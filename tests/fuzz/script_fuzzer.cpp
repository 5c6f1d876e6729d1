// Fuzz target of the script command's readers: input bytes become script
// lines (mostly built to the command grammar, sometimes raw text), signal
// descriptions and `run` option words, run in-process through the same code
// the command uses. Checks: nothing crashes, every line written is one JSON
// object with an "event", and every refusal says why in one line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "event_sink_scope.hpp"
#include "fuzz_bytes.hpp"
#include "json_atoms.hpp"
#include "run_config.hpp"
#include "run_options.hpp"
#include "run_signal_text.hpp"
#include "script_fields.hpp"
#include "script_output.hpp"
#include "script_session.hpp"
#include "signal.hpp"

namespace {

using minihost::cli::Json;
using zell_fuzz::Bytes;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "script check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

const char* const words[] = {
    "patching", "presentation",  "sine",  "constant",     "silence",   "noise",
    "sequence", "decay",         "nan",   "inf",          "-inf",      "interval",
    "mode",     "display_range", "dB",    "Linear",       "int",       "float",
    "db",       "orientation",   "level", "threshold_db", "clip_size", "",
};
constexpr size_t word_count = sizeof(words) / sizeof(words[0]);

const char* const commands[] = {
    "new",  "set",   "get",    "inspect", "msg",    "dsp",        "audio", "perform", "advance",
    "play", "paint", "resize", "rect",    "assist", "drawparams", "save",  "free",    "comment",
};
constexpr size_t command_count = sizeof(commands) / sizeof(commands[0]);

std::string word(Bytes& in) {
    const uint8_t b = in.byte();
    return b < 0xE0 ? words[b % word_count] : in.text();
}

// A JSON number, or one of the strings that stand for the non-finite ones.
Json number(Bytes& in) {
    const double v = in.number();
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "inf" : "-inf";
    }
    if (v == std::floor(v) && std::fabs(v) < 1e15 && in.flag()) {
        return static_cast<int64_t>(v);
    }
    return v;
}

Json value(Bytes& in, int depth) {
    switch (in.byte() % (depth > 0 ? 7 : 4)) {
        case 0:
            return number(in);
        case 1:
            return word(in);
        case 2:
            return in.flag();
        case 3:
            return static_cast<int64_t>(static_cast<int16_t>(in.u16()));
        case 4:
        case 5: {
            Json a = Json::array();
            const int n = in.byte() % 5;
            for (int i = 0; i < n; ++i) {
                a.push_back(value(in, depth - 1));
            }
            return a;
        }
        default: {
            Json o = Json::object();
            const int n = in.byte() % 4;
            for (int i = 0; i < n; ++i) {
                o[word(in)] = value(in, depth - 1);
            }
            return o;
        }
    }
}

// The longest advance the target writes, in milliseconds of the box's time.
constexpr double longest_ms = 1e6;

// Milliseconds where exact millisecond arithmetic holds.
Json bounded_ms(Bytes& in) {
    if (in.byte() % 8 == 0) {
        return value(in, 0);
    }
    const double v = in.number();
    return std::isfinite(v) ? std::fmod(v, longest_ms) : 0.0;
}

Json signal(Bytes& in, int depth) {
    static const char* const kinds[] = {"sine",  "constant", "silence",
                                        "noise", "sequence", "decay"};
    Json s = Json::object();
    const char* kind = kinds[in.byte() % (depth > 0 ? 6 : 4)];
    s["kind"] = kind;
    const std::string k = kind;
    if (k == "sine" || k == "noise") {
        s[in.flag() ? "amp" : "db"] = number(in);
        s[k == "sine" ? "freq" : "seed"] = number(in);
    } else if (k == "constant") {
        s["value"] = number(in);
    } else if (k == "sequence") {
        Json parts = Json::array();
        const int n = in.byte() % 4;
        for (int i = 0; i < n; ++i) {
            parts.push_back({{"ms", bounded_ms(in)}, {"signal", signal(in, depth - 1)}});
        }
        s["parts"] = parts;
        s["loop"] = in.flag();
    } else if (k == "decay") {
        s["signal"] = signal(in, depth - 1);
        s["db_per_s"] = number(in);
    }
    if (in.byte() % 16 == 0) {
        s[word(in)] = value(in, 1);
    }
    return s;
}

// One command object, its fields mostly of the types the command takes.
Json command(Bytes& in) {
    Json c = Json::object();
    const std::string name = commands[in.byte() % command_count];
    c["do"] = name;
    if (name == "new") {
        if (in.flag()) {
            Json box = Json::object();
            const int n = in.byte() % 6;
            for (int i = 0; i < n; ++i) {
                box[word(in)] = value(in, 2);
            }
            c["box"] = box;
        }
        if (in.flag()) {
            c["defaults"] = in.flag();
        }
    } else if (name == "set") {
        c["attr"] = word(in);
        c["value"] = value(in, 2);
    } else if (name == "get") {
        c["attr"] = word(in);
    } else if (name == "msg") {
        c["name"] = word(in);
        c["args"] = value(in, 1);
    } else if (name == "dsp") {
        c["channels"] = in.u16() % 65;
        c["samplerate"] = number(in);
        c["vector"] = in.u16() % 4098;
        if (in.flag()) {
            c["connected"] = in.flag();
        }
    } else if (name == "audio") {
        c["on"] = in.flag();
    } else if (name == "perform") {
        Json vectors = Json::array();
        const int channels = in.byte() % 5;
        const int frames = in.byte() % 9;
        for (int ch = 0; ch < channels; ++ch) {
            Json v = Json::array();
            for (int f = 0; f < frames; ++f) {
                v.push_back(number(in));
            }
            vectors.push_back(v);
        }
        c["vectors"] = vectors;
    } else if (name == "advance") {
        c["ms"] = bounded_ms(in);
    } else if (name == "play") {
        const double ms = std::fabs(std::fmod(in.number(), 500.0));
        c["ms"] = std::isfinite(ms) ? ms : 1.0;
        c["signal"] = in.flag() ? signal(in, 3) : Json::array({signal(in, 2), signal(in, 2)});
    } else if (name == "paint" || name == "rect") {
        c["view"] = word(in);
    } else if (name == "resize") {
        c["view"] = word(in);
        c["size"] = Json::array({number(in), number(in)});
    } else if (name == "assist") {
        c["kind"] = value(in, 0);
        c["index"] = value(in, 0);
    }
    // Now and then a field of any type, or one taken away.
    if (in.byte() % 8 == 0) {
        c[word(in)] = value(in, 1);
    }
    return c;
}

// The text of a built value; bytes that are no UTF-8 become replacement
// characters, as a file written by an editor would hold them.
std::string text_of(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool reads_files(const std::string& text) {
    return text.find("file") != std::string::npos || text.find("png") != std::string::npos;
}

void check_output(const std::string& written) {
    std::istringstream lines(written);
    std::string line;
    while (std::getline(lines, line)) {
        const Json event = Json::parse(line, nullptr, false);
        if (!event.is_object() || !event.contains("event")) {
            fault("a written line is not an event: " + line.substr(0, 200));
        }
    }
}

void check_one_line(const std::string& message) {
    if (message.find_first_of("\r\n") != std::string::npos) {
        fault("a message of more than one line: " + message.substr(0, 200));
    }
}

// A play does all the work it names: at an odd sample rate a fraction of
// a second can be more vectors than a run has time for, and at a rate of a
// few millihertz the one vector it rounds up to lasts days of the box's
// time, which the clocks tick through every few milliseconds. The target
// leaves out the plays the command would run to more samples than this, or
// to longer than its longest advance; the plays it refuses for their size
// still go through.
constexpr double most_played_samples = 1 << 22;

bool asks_too_much(const minihost::cli::ScriptSession& session, const Json& command) {
    const auto name = command.find("do");
    if (name == command.end() || *name != "play" || !session.dsp()) {
        return false;
    }
    const auto ms = command.find("ms");
    if (ms == command.end() || !ms->is_number()) {
        return false;
    }
    const minihost::cli::DspSetup& setup = *session.dsp();
    // Whole vectors, as the play rounds up.
    const double vector = static_cast<double>(std::max<int64_t>(setup.vector, 1));
    const double channels = static_cast<double>(std::max<int64_t>(setup.channels, 1));
    const double frames =
        std::ceil(ms->get<double>() * setup.samplerate / (vector * 1000.0)) * vector;
    const bool refused = !(frames < 9007199254740992.0) || channels * vector * 8 > 1 << 30;
    const double played_ms = frames > 0 ? frames * 1000.0 / setup.samplerate : 0.0;
    return !refused && !(frames * channels <= most_played_samples && played_ms <= longest_ms);
}

// ZELL_FUZZ_TRACE set: each script line on standard error before it runs,
// to read a finding by.
const bool tracing = std::getenv("ZELL_FUZZ_TRACE") != nullptr;

// Lines through the session as the script command runs them; a line that
// cannot run ends the scenario.
void run_script(const std::vector<std::string>& lines) {
    std::ostringstream written;
    minihost::cli::ScriptOutput output(written);
    {
        minihost::cli::ScriptSession session(output);
        const minihost::cli::EventSinkScope sink(
            [&output](const minihost::Event& event) { output.box_event(event); });
        for (const std::string& line : lines) {
            if (reads_files(line)) {
                continue;
            }
            if (tracing) {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
            const Json c = Json::parse(line, nullptr, false);
            if (!c.is_object()) {
                break;
            }
            if (asks_too_much(session, c)) {
                continue;
            }
            try {
                session.run(c);
            } catch (const std::exception& error) {
                check_one_line(error.what());
                break;
            }
        }
    }
    check_output(written.str());
}

void read_signal_text(const std::string& text) {
    if (reads_files(text)) {
        return;
    }
    std::string error;
    const auto description = minihost::cli::parse_signal_text(text, error);
    if (!description) {
        check_one_line(error);
        return;
    }
    const auto source = minihost::cli::make_signal(*description, 48000.0, error);
    if (source == nullptr) {
        check_one_line(error);
        return;
    }
    std::vector<double> a(64), b(64);
    double* outs[] = {a.data(), b.data()};
    source->fill(outs, 2, 64);
}

void read_run_options(Bytes& in) {
    static const char* const options[] = {"--signal", "--duration", "--attr", "--report",
                                          "--png",    "--box",      "--help", "--samplerate",
                                          "--vector", "--channels", "-",      "--module"};
    std::vector<std::string> args;
    const int n = in.byte() % 8;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = in.byte();
        args.push_back(b < 0xA0 ? options[b % (sizeof(options) / sizeof(options[0]))] : in.text());
    }
    std::vector<const char*> argv;
    for (const auto& a : args) {
        argv.push_back(a.c_str());
    }
    minihost::cli::RunConfig config;
    try {
        minihost::cli::parse_run_options(static_cast<int>(argv.size()), argv.data(), config);
    } catch (const std::exception& error) {
        check_one_line(error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* from_environment = std::getenv("ZELL_FUZZ_MODULE");
    const std::string path = from_environment != nullptr ? from_environment : ZELL_MODULE_PATH;
    std::string error;
    if (!minihost::load_module(path, error)) {
        fault("module does not load: " + error);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Long inputs add nothing the readers' limits do not already cover.
    if (size > 4096) {
        return 0;
    }
    Bytes in(data, size);
    switch (in.byte() % 8) {
        case 0: {
            // Raw text: the rest of the input, line by line.
            std::string text(reinterpret_cast<const char*>(data) + 1, size > 0 ? size - 1 : 0);
            std::vector<std::string> lines;
            std::istringstream split(text);
            for (std::string line; std::getline(split, line) && lines.size() < 32;) {
                lines.push_back(line);
            }
            run_script(lines);
            break;
        }
        case 1: {
            std::string text(reinterpret_cast<const char*>(data) + 1, size > 0 ? size - 1 : 0);
            read_signal_text(text);
            break;
        }
        case 2:
            read_signal_text(text_of(signal(in, 3)));
            break;
        case 3:
            read_run_options(in);
            break;
        default: {
            std::vector<std::string> lines;
            while (!in.empty() && lines.size() < 48) {
                lines.push_back(text_of(command(in)));
            }
            run_script(lines);
            break;
        }
    }
    return 0;
}
