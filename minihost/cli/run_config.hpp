// Everything one `minihost run` is asked to do, as the options give it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json_atoms.hpp"

namespace minihost::cli {

enum class ReportFormat { csv, json_lines };

struct RunConfig {
    std::string input_path;   // the audio file; empty: a generated signal
    Json signal;              // the generated signal, when input_path is empty
    std::string signal_text;  // as the user wrote it, for the picture's title
    double duration_s = 0;    // 0: the signal's own length (or 5 s), or all of a file
    double start_s = 0;       // where in a file to begin
    double samplerate = 0;    // 0: 48000 (ignored for a file)
    int64_t channels = 0;     // 0: as many as the signal describes
    std::string module_path;  // empty: the module the build makes
    std::optional<Json> box;  // a saved box dictionary
    std::string box_path;     // the file it came from
    std::vector<std::pair<std::string, std::string>> attributes;  // NAME, VALUE text, in order
    int64_t vector = 64;
    std::string report_path;  // empty: no report; "-": standard output
    ReportFormat report_format = ReportFormat::csv;
    std::string png_path;           // empty: no picture
    double every_ms = 0;            // 0: chosen for a filmstrip of 12 to 24 frames
    std::optional<double> tail_ms;  // silence after the input; none: one hold and one interval
    std::string summary_path;       // empty: no summary file
    bool summary_json = false;
    bool quiet = false;     // no summary on the terminal
    bool progress = false;  // draw a progress bar on standard error

    // The page that plays the run (--html, --fps, --embed-audio).
    std::string html_path;          // empty: no page
    double html_fps = 30;           // frames a second the page replays
    bool html_embed_audio = false;  // the audio file inside the page, not linked
};

// The text with its ASCII letters in lower case, for words and file
// extensions a user may write in either case.
inline std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text as given, for a one-line message: a control character (a line
// end, say) shows as its escape instead of breaking the line.
inline std::string one_line(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 0xf];
        } else {
            line += c;
        }
    }
    return line;
}

// A refusal of the run, for bad input: the command exits with status 2. Its
// message is one line naming the problem whatever it echoes.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& message) : std::runtime_error(one_line(message)) {}
};

}  // namespace minihost::cli
