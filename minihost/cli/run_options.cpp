/*
 * Turns the words after `run` into a RunConfig and holds the help text. Parsing goes in two
 * stages: a loop takes the words from left to right, checking each value as it is stored, and then
 * the checks that involve several options run, once their order no longer matters. The small
 * helpers convert and range-check numbers, compare extensions and load a box file, and they report
 * trouble by throwing RunError. Because values are stored as they are read, a throw can leave the
 * config partly filled, and help or version returns before the second stage.
 */
#include "run_options.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "decimal_reader.hpp"
#include "json_atoms.hpp"
#include "run_html.hpp"
#include "run_signal_text.hpp"

namespace minihost::cli {

namespace {

// Both bounds are accepted values, and the message quotes the option, the range and the text as
// typed. The 0 from value_or is a placeholder for the comparison; text that did not parse is
// refused by the !read test even where 0 lies in the range.
double number_option(const std::string& option, const std::string& text, double low, double high) {
    const std::optional<double> read = read_decimal(text);
    const double value = read.value_or(0);
    if (!read || value < low || value > high) {
        std::ostringstream message;
        message << option << " takes a number from " << low << " to " << high << ", not '" << text
                << "'";
        throw RunError(message.str());
    }
    return value;
}

// The whole-number twin of number_option, with the bounds included as well: --channels takes 1 and
// 1024 but refuses 0 and 1025.
int64_t whole_option(const std::string& option, const std::string& text, int64_t low,
                     int64_t high) {
    const std::optional<long long> read = read_whole(text);
    const long long value = read.value_or(0);
    if (!read || value < low || value > high) {
        throw RunError(option + " takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

// Extensions are matched whatever their case: OUT.JSON is JSON.
bool ends_with(const std::string& text, const std::string& tail) {
    // Without this test the subtraction in the loop would wrap around for a text shorter than the
    // tail and index far outside it.
    if (text.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        // Only the text is lowered, so callers must pass the tail in lower case. The cast is
        // needed because tolower is undefined for negative values, which a plain char can hold for
        // bytes outside ASCII.
        if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) {
            return false;
        }
    }
    return true;
}

// Reads the whole file, blanks the line ends between tokens, parses the result as a single line
// and unwraps a saved reply if it finds one. What comes back is an object; each failure throws
// with the path in the message.
Json read_box_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw RunError("cannot read box file '" + path + "'");
    }
    std::ostringstream read;
    read << in.rdbuf();
    // A saved box spreads over lines; the line reader takes them as the
    // blanks they are between tokens. Inside a string a line end stays, and
    // is refused there as JSON refuses it.
    std::string text = read.str();
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string && c == '\\') {
            // Steps over the escaped character so that it cannot end the string: in "a\"b" the
            // middle quote is skipped and the last one closes. Without this the in_string state
            // would flip early and line ends would be treated the wrong way round from there on.
            ++i;
        } else if (c == '"') {
            in_string = !in_string;
        } else if (c == '\n' && !in_string) {
            text[i] = ' ';
        }
    }
    // The line reader bounds the nesting, so a deep file is refused in
    // time linear in its length rather than built.
    std::string why;
    std::optional<Json> parsed = parse_json_line(text, why);
    if (!parsed) {
        throw RunError("box file '" + path + "' is not valid JSON (" + why + ")");
    }
    Json box = std::move(*parsed);
    // A "save" reply of the script mode holds the dictionary under "box".
    if (box.is_object() && box.contains("event") && box.contains("box")) {
        // Both keys are required before unwrapping, so a dictionary that merely has an attribute
        // called "box" is kept whole. The object test comes afterwards and therefore also covers
        // what was unwrapped.
        box = box["box"];
    }
    if (!box.is_object()) {
        throw RunError("box file '" + path + "' must hold a JSON object of attributes");
    }
    return box;
}

}  // namespace

std::string run_usage() {
    // The defaults and limits in this text are typed by hand. The 60 s under --embed-audio, for
    // one, repeats html_embedded_signal_limit_s, and the option names repeat the chain in
    // parse_run_options, so a change there needs one here too. The text begins right after the
    // opening parenthesis, which keeps a blank line from coming first.
    return R"(usage: minihost run [FILE] [options]

Meters an audio file (or a generated signal) through a zell.meter~ box, in
signal vectors at the file's own sample rate with the clocks in virtual time,
and writes what the box did: its outlet reports and a picture of the meter.
Without FILE and --signal it meters a built-in test signal (4 channels, 8 s:
tone bursts, a decay to silence, a peak over full scale, rising steps).

  FILE                 an audio file (WAV, AIFF, FLAC, ...), one input channel
                       per file channel; '-' reads standard input
  --signal SIGNAL      a generated signal instead of FILE (see below)
  --duration SECONDS   length of a generated signal (default: its own, or 5),
                       or how much of a file to meter (default: all of it)
  --start SECONDS      where in the file to begin (default 0); the run's
                       times count from there
  --rate HZ            sample rate of a generated signal (default 48000)
  --channels N         channels of a generated signal (default: as described)
  --attr NAME=VALUE    sets an attribute as the inspector does, after --box;
                       repeatable. Values are words separated by spaces or
                       commas: whole numbers, decimals, or menu words, e.g.
                       --attr mode=Linear --attr "display_range=-60 6"
  --box FILE.json      a saved box dictionary, as the script's "new" takes it
  --vector N           signal vector size in samples (default 64)
  --tail MS            silence played after the input ends: a host keeps
                       running after a file ends, so by default one hold
                       (1000 ms) and one report interval, which brings the
                       last samples to a report and a frame; 0 stops with
                       the input
  --report FILE        the outlet reports: time in ms, channel, the level and
                       the held peak beside it (dB, -999 for silence; linear
                       in linear mode); CSV for .csv, JSON lines for
                       .jsonl/.json/.ndjson, '-' to stream them to standard
                       output as they come
  --format csv|jsonl   the report format, whatever the name
  --summary FILE       the per-channel summary as JSON (.json) or CSV (.csv)
  -q, --quiet          no summary at the end
  --png FILE           a picture (.png; '-' for standard output): the meter
                       as it painted itself over time, beside a plot of each
                       channel's reported level
  --every MS           how often the picture takes the meter's paint
                       (default: 12 to 24 frames over the run)
  --html FILE.html     a page that plays the sound and replays the meter's own
                       paints in step with it, above a level plot to seek on
  --fps N              frames a second the page takes of the meter (default 30)
  --embed-audio        the audio file inside the page instead of a link to it;
                       a generated signal of at most 60 s is always embedded
                       as a 16-bit WAV, a longer one plays silent
  --module PATH        the module file (default: the one the build makes)
  --version            the version and the module file it loads
  -h, --help           this text

Options take their value as the next word or after '=' (--report=out.csv);
after '--' every word is a file name. Numbers are plain decimals (1, 0.5,
-12, 2e3); extensions are matched whatever their case.

At the end, a summary per channel goes to standard output (to standard error
when standard output carries the reports or the picture): the sample peak of
the input (max |x|, in dBFS and linear, and when), the samples at or over
full scale, the meter's highest held peak and highest reported level, and its
first report.

SIGNAL is JSON as the script's play takes it (an object, or a list with one
per channel), "default" for the built-in signal, or a compact list with one
entry per channel (the last repeats for further channels):
  sine:FREQ[:AMP]   noise[:AMP[:SEED]]   constant:VALUE   silence   file:PATH
with AMP linear (0.5) or in decibels (-6dB), for instance
  --signal sine:440:0.5,sine:1000:-12dB,noise:0.1 --duration 3

Bad input (an unreadable or unsupported file, an unknown attribute or a value
it cannot take, a bad SIGNAL, an unwritable output, an output that names an
input or another output) stops the run with one line on standard error and
exit status 2, leaving no output file behind. SIGINT and SIGTERM remove the
temporary files and exit with 130 and 143.
)";
}

// Words are handled strictly in order, which decides what wins: `--help --rate x` gives the help,
// while `--rate x --help` throws on the rate. A single-valued option given twice keeps its last
// value, whereas --attr adds to a list and a second audio file is an error.
ParseOutcome parse_run_options(int argc, const char* const* argv, RunConfig& config) {
    bool have_signal = false, have_rate = false, have_channels = false;
    bool have_format = false, have_start = false;
    bool options_over = false;
    for (int i = 0; i < argc; ++i) {
        std::string word = argv[i];
        // --name=value is --name value; after "--" every word is a file.
        std::optional<std::string> attached;
        // Only words that begin with two dashes are split, and at the first '=' only.
        // `--attr=mode=Linear` becomes the word --attr with `mode=Linear` attached, and a file
        // called a=b.wav stays in one piece.
        if (!options_over && word.rfind("--", 0) == 0 && word.find('=') != std::string::npos) {
            attached = word.substr(word.find('=') + 1);
            word = word.substr(0, word.find('='));
        }
        // Gives the current option its value: the attached text if there is some, otherwise the
        // next word, moving i past it so that the loop does not read it again. The next word is
        // taken whatever it looks like, which lets `--report -` and `--signal constant:-1` through
        // and sends `--tail -5` to the range check. Call it once per option, since a second call
        // would swallow a further word.
        auto value = [&]() -> std::string {
            if (attached) {
                std::string text = *attached;
                attached.reset();
                return text;
            }
            if (i + 1 >= argc) {
                throw RunError(word + " needs a value");
            }
            return argv[++i];
        };
        // This comes before the option tests, so after "--" a name such as -take1.wav is taken as
        // a file. The limit of one file still holds.
        if (options_over) {
            if (!config.input_path.empty()) {
                throw RunError("one audio file at a time: '" + config.input_path + "' and '" +
                               word + "'");
            }
            config.input_path = word;
            continue;
        }
        if (word == "--") {
            options_over = true;
            continue;
        }
        // These are tested ahead of the option chain because help and version return at once, and
        // an attached value such as `--help=x` would otherwise go unnoticed.
        const bool flag = word == "-h" || word == "--help" || word == "--version" ||
                          word == "--quiet" || word == "-q";
        if (flag && attached) {
            throw RunError(word + " takes no value");
        }
        if (word == "-h" || word == "--help") {
            return ParseOutcome::help;
        }
        if (word == "--version") {
            return ParseOutcome::version;
        }
        if (word == "--signal") {
            std::string error;
            config.signal_text = value();
            // The signal is parsed right here, so a mistake in it is reported before later words
            // are looked at. The text as typed stays in signal_text beside the parsed form.
            auto signal = parse_signal_text(config.signal_text, error);
            if (!signal) {
                throw RunError(error);
            }
            config.signal = std::move(*signal);
            have_signal = true;
        } else if (word == "--duration") {
            config.duration_s = number_option(word, value(), 0.001, 86400.0);
        } else if (word == "--rate") {
            config.samplerate = number_option(word, value(), 1.0, 1.0e6);
            have_rate = true;
        } else if (word == "--channels") {
            config.channels = whole_option(word, value(), 1, 1024);
            have_channels = true;
        } else if (word == "--attr") {
            const std::string text = value();
            // Splits at the first '=', so the value may itself contain one and may be empty, but
            // the name may not: `=5` is refused. Entries keep the order of the command line,
            // repeated names included.
            const size_t equals = text.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw RunError("--attr takes NAME=VALUE, not '" + text + "'");
            }
            config.attributes.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        } else if (word == "--box") {
            config.box_path = value();
            // The box is loaded while parsing is still going on, so an unreadable file stops the
            // run here.
            config.box = read_box_file(config.box_path);
        } else if (word == "--vector") {
            config.vector = whole_option(word, value(), 1, 16384);
        } else if (word == "--report") {
            config.report_path = value();
            // The checks after the loop read an empty path as "option not given". An empty value,
            // as in `--report=`, must be refused here or the report would silently be dropped;
            // --png and --summary do the same.
            if (config.report_path.empty()) {
                throw RunError("--report needs a file name or '-'");
            }
        } else if (word == "--format") {
            // Here json is a second name for jsonl. The extension .ndjson is known to the check
            // after the loop but is not a word this option takes.
            const std::string format = value();
            if (format == "csv") {
                config.report_format = ReportFormat::csv;
            } else if (format == "jsonl" || format == "json") {
                config.report_format = ReportFormat::json_lines;
            } else {
                throw RunError("--format takes csv or jsonl, not '" + format + "'");
            }
            have_format = true;
        } else if (word == "--png") {
            config.png_path = value();
            if (config.png_path.empty()) {
                throw RunError("--png needs a file name");
            }
        } else if (word == "--every") {
            config.every_ms = number_option(word, value(), 0.01, 3.6e6);
        } else if (word == "--start") {
            config.start_s = number_option(word, value(), 0.0, 86400.0);
            have_start = true;
        } else if (word == "--tail") {
            config.tail_ms = number_option(word, value(), 0.0, 3.6e6);
        } else if (word == "--summary") {
            config.summary_path = value();
            if (config.summary_path.empty()) {
                throw RunError("--summary needs a file name");
            }
        } else if (word == "--quiet" || word == "-q") {
            config.quiet = true;
        } else if (word == "--html") {
            // The name is checked by html_page_path, which throws unless it ends in .html or .htm,
            // so no extension check for it follows the loop.
            config.html_path = html_page_path(value());
        } else if (word == "--fps") {
            config.html_fps = number_option(word, value(), 1.0, 240.0);
        } else if (word == "--embed-audio") {
            config.html_embed_audio = true;
        } else if (word == "--module") {
            config.module_path = value();
        } else if (attached) {
            // A lone "-" must get past this test: it stands for standard input and is stored as
            // the input path below.
            throw RunError(word + " takes no value");
        } else if (word.size() > 1 && word[0] == '-' && word != "-") {
            throw RunError("unknown option '" + word + "' (see minihost run --help)");
        } else if (config.input_path.empty()) {
            config.input_path = word;
            // An empty word would leave input_path looking as if no file had been given, and the
            // run would go on without one.
            if (word.empty()) {
                throw RunError("the audio file name is empty");
            }
        } else {
            throw RunError("one audio file at a time: '" + config.input_path + "' and '" + word +
                           "'");
        }
    }
    // These conflicts can only be judged after the last word, as `--rate 44100 a.wav` and `a.wav
    // --rate 44100` must fail alike. --duration is missing from the checks because it applies to
    // files and generated signals both.
    if (!config.input_path.empty()) {
        if (have_signal) {
            throw RunError("give either an audio file or --signal, not both");
        }
        if (have_rate || have_channels) {
            throw RunError(
                "--rate and --channels are for generated signals; an audio file brings its own");
        }
    } else if (have_start) {
        throw RunError("--start is for an audio file");
    }
    // The extension counts only when --format was not given, so `--report out.txt --format csv` is
    // accepted while out.txt alone is refused. A report to '-' has no extension to go by and keeps
    // the format already in the config.
    if (!have_format && !config.report_path.empty() && config.report_path != "-") {
        const std::string& path = config.report_path;
        if (ends_with(path, ".csv")) {
            config.report_format = ReportFormat::csv;
        } else if (ends_with(path, ".jsonl") || ends_with(path, ".json") ||
                   ends_with(path, ".ndjson")) {
            config.report_format = ReportFormat::json_lines;
        } else {
            throw RunError("cannot tell the report format of '" + path +
                           "': name it .csv or .jsonl, or give --format");
        }
    }
    if (!config.png_path.empty() && config.png_path != "-" && !ends_with(config.png_path, ".png")) {
        throw RunError("--png writes PNG: name it .png, not '" + config.png_path + "'");
    }
    // The two would mix text and image bytes in one stream.
    if (config.report_path == "-" && config.png_path == "-") {
        throw RunError("--report - and --png - cannot both go to standard output");
    }
    if (!config.summary_path.empty()) {
        const std::string& path = config.summary_path;
        // Only .json sets the flag; a .csv name passes and leaves summary_json as it came in. A
        // '-' is not exempt here, unlike for the report and the picture, and is refused for want
        // of an extension.
        if (ends_with(path, ".json")) {
            config.summary_json = true;
        } else if (!ends_with(path, ".csv")) {
            throw RunError("cannot tell the summary format of '" + path +
                           "': name it .json or .csv");
        }
    }
    return ParseOutcome::run;
}

}  // namespace minihost::cli
