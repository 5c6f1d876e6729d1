// Writes seed inputs for the fuzz targets from scenario files: for the
// host-events target each scenario's commands encoded as it reads them; with
// --script, for the script target, the scenario's lines as raw text (its
// first byte selects that reading).
//   fuzz_seeds [--script] OUTPUT_FOLDER SCENARIO.jsonl...
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_bytes.hpp"
#include "host_events.hpp"

namespace {

using Json = nlohmann::json;

// Turns each scenario file into one binary seed in the output folder, named after the scenario.
// main reads the scenario line by line, Encoder picks an op and its fields for each command, and
// Writer appends them to one growing buffer that main writes out at the end. Events carry no
// separators, so field order, counts and limits here must agree with what the fuzz target reads
// back, or later events are misread. Encoder also keeps the last dsp sizes, because the length of
// a perform event depends on them.
class Writer {
public:
    void byte(unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
    // Low byte first: 4097, which is 0x1001, becomes 01 10.
    void u16(unsigned v) {
        byte(v & 0xFF);
        byte((v >> 8) & 0xFF);
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            byte(static_cast<unsigned>((v >> (8 * i)) & 0xFF));
        }
    }
    // Copies the bit pattern instead of formatting the value, so NaN, the infinities and the last
    // digit survive. A number takes nine bytes, the tag and eight of bits.
    void number(double v) {
        byte(zell_fuzz::tag_bits);
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        u64(bits);
    }
    // A known name is one byte, its index; the target puts the same table first in its own list,
    // so the index means the same there. Other names become the marker, a length and at most 16
    // bytes of text, the rest being cut off.
    void name(const std::string& text) {
        for (unsigned i = 0; i < zell_fuzz::known_name_count; ++i) {
            if (text == zell_fuzz::known_names[i]) {
                byte(i);
                return;
            }
        }
        byte(zell_fuzz::name_text_marker);
        const size_t length = std::min<size_t>(text.size(), 16);
        byte(static_cast<unsigned>(length));
        for (size_t i = 0; i < length; ++i) {
            byte(static_cast<unsigned char>(text[i]));
        }
    }
    // A lone value counts as a list of one. The target reads the count modulo 9, so 8 is the
    // largest that comes back unchanged; later atoms are dropped.
    void atoms(const Json& value) {
        const Json list = value.is_array() ? value : Json::array({value});
        const size_t count = std::min<size_t>(list.size(), 8);
        byte(static_cast<unsigned>(count));
        for (size_t i = 0; i < count; ++i) {
            const Json& a = list[i];
            // Integers are tested first because is_number is true for them too, and they would
            // otherwise lose their kind and become floats.
            if (a.is_number_integer()) {
                byte(zell_fuzz::atom_long);
                u64(static_cast<uint64_t>(a.get<int64_t>()));
            } else if (a.is_number()) {
                byte(zell_fuzz::atom_float);
                number(a.get<double>());
            } else if (a.is_string() && (a == "nan" || a == "inf" || a == "-inf")) {
                byte(zell_fuzz::atom_float);
                const double inf = std::numeric_limits<double>::infinity();
                number(a == "nan" ? std::numeric_limits<double>::quiet_NaN()
                                  : (a == "inf" ? inf : -inf));
            } else {
                // Booleans, nulls and nested values go out as the symbol of their JSON text, so
                // true becomes the name "true".
                byte(zell_fuzz::atom_symbol);
                name(a.is_string() ? a.get<std::string>() : a.dump());
            }
        }
    }
    std::vector<uint8_t> out;
};

// JSON has no literal for the non-finite numbers, so scenarios spell them as strings. Other
// strings and other types give the fallback.
double number_of(const Json& v, double fallback) {
    if (v.is_number()) {
        return v.get<double>();
    }
    if (v == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (v == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (v == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    return fallback;
}

struct Encoder {
    Writer w;
    // Sizes from the last dsp command, reset by new just as the target resets its own when it
    // creates a box.
    int64_t channels = 0;
    int64_t vector = 0;

    // Whole milliseconds, then 256ths: 1.5 becomes 1 and 128. Times outside the range are clamped,
    // not wrapped, so 2500 gives 1000 and 255, just under 1001 ms, and a negative time gives 0 and
    // 0.
    void advance(double ms) {
        w.byte(zell_fuzz::op_advance);
        const double whole = std::clamp(std::floor(ms), 0.0, 1000.0);
        w.u16(static_cast<unsigned>(whole));
        w.byte(static_cast<unsigned>(std::clamp((ms - whole) * 256.0, 0.0, 255.0)));
    }

    // Writes exactly as many numbers as the target will read for the current channels and vector,
    // filling in zeros where the scenario has no sample. With 2 channels and a vector of 64 that
    // is 2 * (1 + 16) = 34 numbers.
    void perform(const Json& vectors) {
        w.byte(zell_fuzz::op_perform);
        w.byte(1);  // one number per sample
        for (int64_t c = 0; c < channels; ++c) {
            // The target reads a base number for each channel before it looks at the fill, so this
            // one must be present although per-sample fill does not use it.
            w.number(0.0);
            const Json* samples = vectors.is_array() && c < static_cast<int64_t>(vectors.size())
                                      ? &vectors[static_cast<size_t>(c)]
                                      : nullptr;
            // The target reads at most 16 samples per channel and repeats them over the rest of
            // the vector.
            for (int64_t f = 0; f < std::min<int64_t>(vector, 16); ++f) {
                const bool have = samples != nullptr && samples->is_array() &&
                                  f < static_cast<int64_t>(samples->size());
                w.number(have ? number_of((*samples)[static_cast<size_t>(f)], 0.0) : 0.0);
            }
        }
    }

    void command(const Json& c) {
        const std::string what = c.value("do", "");
        if (what == "new") {
            w.byte(zell_fuzz::op_create);
            w.byte(c.value("defaults", true) ? 1 : 0);
            const bool has_box = c.contains("box") && c["box"].is_object();
            w.byte(has_box ? 1 : 0);
            const Json box = has_box ? c["box"] : Json::object();
            // The target takes the key count modulo 8, so a count of 8 would read as none. Keys
            // are visited in sorted order, so those past the seventh in that order are dropped.
            const size_t keys = std::min<size_t>(box.size(), 7);
            w.byte(static_cast<unsigned>(keys));
            size_t k = 0;
            for (auto it = box.begin(); it != box.end() && k < keys; ++it, ++k) {
                w.name(it.key());
                w.atoms(it.value());
            }
            channels = 0;
            vector = 0;
        } else if (what == "set") {
            w.byte(zell_fuzz::op_set);
            w.name(c.value("attr", ""));
            w.atoms(c.value("value", Json::array()));
        } else if (what == "get") {
            w.byte(zell_fuzz::op_get);
            w.name(c.value("attr", ""));
        } else if (what == "msg") {
            w.byte(zell_fuzz::op_message);
            const std::string message = c.value("name", "");
            // Only selector 3 is followed by a name; the target reads none after the first three.
            const unsigned s = message == "int"     ? 0
                               : message == "float" ? 1
                               : message == "db"    ? 2
                                                    : 3;
            w.byte(s);
            if (s == 3) {
                w.name(message);
            }
            w.atoms(c.value("args", Json::array()));
        } else if (what == "dsp") {
            w.byte(zell_fuzz::op_dsp);
            // Clamped below the target's moduli of 65 and 4098, so both sizes come back unchanged.
            // They are stored as well as written, since perform has to match them.
            channels = std::clamp<int64_t>(c.value("channels", int64_t{0}), 0, 64);
            vector = std::clamp<int64_t>(c.value("vector", int64_t{64}), 0, 4097);
            w.u16(static_cast<unsigned>(channels));
            w.number(number_of(c.value("samplerate", Json(44100.0)), 44100.0));
            w.u16(static_cast<unsigned>(vector));
            w.byte(c.value("connected", channels > 0) ? 1 : 0);
        } else if (what == "perform") {
            perform(c.value("vectors", Json::array()));
        } else if (what == "advance") {
            advance(number_of(c.value("ms", Json(0.0)), 0.0));
        } else if (what == "play") {
            // A few vectors of a steady level stand in for the signal.
            for (int k = 0; k < 4; ++k) {
                // The empty array makes every sample zero. The command's own signal and duration
                // are not read: each play becomes eight events covering 6 ms, out of the 64 events
                // the target runs per input.
                perform(Json::array());
                advance(1.5);
            }
        } else if (what == "paint") {
            w.byte(zell_fuzz::op_paint);
            w.byte(c.value("view", "patching") == "presentation" ? 1 : 0);
        } else if (what == "resize") {
            w.byte(zell_fuzz::op_resize);
            w.byte(c.value("view", "patching") == "presentation" ? 1 : 0);
            const Json size = c.value("size", Json::array({0, 0}));
            w.number(size.size() > 0 ? number_of(size[0], 0) : 0);
            w.number(size.size() > 1 ? number_of(size[1], 0) : 0);
        } else if (what == "save") {
            w.byte(zell_fuzz::op_save);
        } else if (what == "free") {
            w.byte(zell_fuzz::op_free);
        } else if (what == "audio") {
            w.byte(zell_fuzz::op_audio_off);
        } else if (what == "assist") {
            w.byte(zell_fuzz::op_assist);
            w.byte(static_cast<unsigned>(c.value("kind", 1)));
            w.byte(static_cast<unsigned>(c.value("index", 0)));
        } else if (what == "drawparams") {
            w.byte(zell_fuzz::op_drawparams);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool script = argc > 1 && std::string(argv[1]) == "--script";
    const int first = script ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: fuzz_seeds [--script] OUTPUT_FOLDER SCENARIO.jsonl...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[first];
    std::filesystem::create_directories(folder);
    for (int i = first + 1; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        Encoder encoder;
        if (script) {
            // Zero picks the raw text case in the script target, which takes its text from the
            // second byte on.
            encoder.w.byte(0);
        }
        std::string line;
        while (std::getline(in, line)) {
            if (script) {
                for (const char c : line + "\n") {
                    encoder.w.byte(static_cast<unsigned char>(c));
                }
                continue;
            }
            // With exceptions off, a blank or malformed line parses to a discarded value, fails
            // the object test and is skipped.
            const Json command = Json::parse(line, nullptr, false);
            if (command.is_object()) {
                encoder.command(command);
            }
        }
        // Only the stem is kept, so a/x.jsonl and b/x.jsonl both write x and the later one
        // replaces the earlier.
        const auto name = std::filesystem::path(argv[i]).stem().string();
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(encoder.w.out.data()),
                  static_cast<std::streamsize>(encoder.w.out.size()));
        // A stream that failed to open stays failed through the write, so this one test covers
        // both cases.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).string().c_str());
            return 2;
        }
    }
    return 0;
}
