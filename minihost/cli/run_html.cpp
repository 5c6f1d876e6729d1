/*
 * Gathers what a run draws and plays, then writes it as one HTML page that can replay it.
 * HtmlRecorder::begin sets the channel count and decides whether sound is kept, so it must come
 * before take_samples, which folds samples into peak bins and perhaps 16-bit PCM. after_vector
 * turns a painting into a list of numbers and stores only its difference from the last one, so
 * frames must arrive in time order. write joins all this with the run's results and puts it at the
 * marker in the page template.
 */
#include "run_html.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "json_atoms.hpp"
#include "run_config.hpp"
#include "run_html_page.hpp"
#include "run_session.hpp"

namespace minihost::cli {

namespace {

// The same cuts as the cairo replay makes, so both draw the same thing.
constexpr double max_coordinate = 1 << 22;

// NaN is tested first because clamp would let it through. The limit of 4194304 also keeps the
// later rounding to ten-thousandths well inside 64 bits.
double coordinate(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, -max_coordinate, max_coordinate);
}

double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The corners are cut, not the sizes, so a rectangle crossing the limit keeps its visible edge: x
// 4194300 with width 10 ends at 4194304 and gets width 4.
void push_rectangle(std::vector<double>& out, const std::array<double, 4>& r) {
    const double x0 = coordinate(r[0]);
    const double y0 = coordinate(r[1]);
    out.insert(out.end(), {x0, y0, coordinate(r[0] + r[2]) - x0, coordinate(r[1] + r[3]) - y0});
}

void push_rgba(std::vector<double>& out, const std::array<double, 4>& v) {
    out.insert(out.end(), {unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3])});
}

// Silence has no finite level in dB, so zero gets a floor of -999, which is still a plain number
// in JSON.
double db_of(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -999.0; }

// Shortest text for a JSON number, with non-finite values as null.
std::string json_number(double value) {
    // This test must come before page_number, which would write such a value as 0 and make it look
    // like a real level.
    if (!std::isfinite(value)) {
        return "null";
    }
    return page_number(value);
}

// JSON for a script element: no "<" that could close it early.
std::string script_json(const Json& value) {
    const std::string text = value.dump();
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // In JSON this character can occur only inside a string, where the escape reads back as
        // the same character.
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

std::string base64(const std::string& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Adding to i, rather than taking 2 from the unsigned size, keeps inputs of 0 or 1 byte from
    // wrapping round. The casts to uint8_t stop a negative char from spreading its sign bits over
    // its neighbours.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One byte left fills two characters, the second padded with zero bits: "M" (0x4D) gives 19
    // and 16, so "TQ==".
    if (i + 1 == bytes.size()) {
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left are 16 bits, which need three characters and one padding sign.
        const uint32_t n =
            (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Lowest byte first, whatever the order of the machine: 0x1234 in two bytes goes out as 0x34,
// 0x12.
void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// A 16-bit PCM WAV; more than two channels take the extensible header that
// browsers need to read them.
std::string wav_bytes(const std::vector<int16_t>& pcm, int64_t channels, double samplerate) {
    const bool extensible = channels > 2;
    const uint32_t rate = static_cast<uint32_t>(std::lround(samplerate));
    const uint32_t block = static_cast<uint32_t>(channels) * 2;
    // WAV sizes are 32-bit; begin refuses to keep sound that would not fit.
    const uint32_t data_size = static_cast<uint32_t>(pcm.size() * 2);
    // The longer form is the 16 basic bytes, a 2-byte extension size and the 22 bytes of the
    // extension.
    const uint32_t fmt_size = extensible ? 40 : 16;
    std::string out;
    out.reserve(44 + 24 + data_size);
    out += "RIFF";
    // The RIFF size counts everything after its own field: 100 stereo frames are 400 data bytes,
    // so 4 + 24 + 408 = 436 in a file of 444 bytes.
    put_le(out, 4 + (8 + fmt_size) + (8 + data_size), 4);
    out += "WAVEfmt ";
    put_le(out, fmt_size, 4);
    put_le(out, extensible ? 0xFFFE : 1, 2);
    put_le(out, static_cast<uint32_t>(channels), 2);
    put_le(out, rate, 4);
    put_le(out, rate * block, 4);
    put_le(out, block, 2);
    put_le(out, 16, 2);
    if (extensible) {
        put_le(out, 22, 2);  // extension size
        put_le(out, 16, 2);  // valid bits
        put_le(out, 0, 4);   // no speaker positions: channels as they are
        // The PCM sub-format identifier.
        static const unsigned char pcm_guid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        out.append(reinterpret_cast<const char*>(pcm_guid), sizeof pcm_guid);
    }
    out += "data";
    put_le(out, data_size, 4);
    for (const int16_t sample : pcm) {
        put_le(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

// Judged by the extension alone, in either case; an unlisted one gets the general binary type.
std::string audio_mime(const std::string& path) {
    const std::string extension = lower(std::filesystem::path(path).extension().string());
    if (extension == ".wav" || extension == ".wave") {
        return "audio/wav";
    }
    if (extension == ".flac") {
        return "audio/flac";
    }
    if (extension == ".aif" || extension == ".aiff" || extension == ".aifc") {
        return "audio/aiff";
    }
    if (extension == ".ogg" || extension == ".oga") {
        return "audio/ogg";
    }
    if (extension == ".mp3") {
        return "audio/mpeg";
    }
    return "application/octet-stream";
}

// The path as a relative URL: every byte outside the unreserved set and
// "/" percent-encoded.
std::string url_path(const std::filesystem::path& path) {
    // Escaping works on bytes, so a character of several bytes becomes several escapes. A "?", "#"
    // or ":" in a file name would otherwise be read as part of the URL's syntax, and "%" itself
    // becomes "%25".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : path.generic_string()) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// Works on the text of the path without following symbolic links. The page and the audio file both
// go through it, so that they can be compared part by part.
std::filesystem::path normal_absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

// True when all of the text was taken; a short count from fwrite means failure.
bool put(std::FILE* out, const std::string& text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace

// Hands the path back unchanged or throws RunError. The extension is compared in lower case, so
// ".HTML" passes too.
std::string html_page_path(const std::string& path) {
    const std::string extension = lower(std::filesystem::path(path).extension().string());
    if (extension != ".html" && extension != ".htm") {
        throw RunError("--html needs a file name ending in .html, not '" + path + "'");
    }
    return path;
}

std::string page_number(double value) {
    // Four decimals held as a whole number of ten-thousandths: exact to
    // print and to compare, and far quicker than formatting a double. The
    // page's data is JSON, which has no word for a value that is not a
    // number: such a value is written as 0.
    if (!std::isfinite(value)) {
        return "0";
    }
    // Below this bound value * 1e4 stays under 1e18, which llround can return as a long long;
    // larger values are printed whole.
    if (!(std::fabs(value) < 1e14)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    const long long q = std::llround(value * 1e4);
    if (q == 0) {
        return "0";
    }
    // Negating as unsigned cannot overflow, whatever q is.
    const unsigned long long magnitude =
        q < 0 ? 0ULL - static_cast<unsigned long long>(q) : static_cast<unsigned long long>(q);
    std::string out = q < 0 ? "-" : "";
    out += std::to_string(magnitude / 10000);
    unsigned long long fraction = magnitude % 10000;
    if (fraction != 0) {
        // Trailing zeros go, and digits remembers how many places remain so that leading zeros can
        // be put back: 0.05 is 500 ten-thousandths, stripped to 5 with 2 places, hence one zero
        // and ".05".
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        std::string tail = std::to_string(fraction);
        out += '.';
        out.append(static_cast<size_t>(digits) - tail.size(), '0');
        out += tail;
    }
    return out;
}

// Flattens a painting into its width and height, then for each operation a code from 0 to 7 and
// that code's arguments. Each code has a fixed number of arguments, so the list can be walked
// without separators; whatever replays it must agree on codes and counts. The values that come
// from drawing are cut to finite ranges here, which the rounding in append_frame_difference relies
// on.
std::vector<double> painting_numbers(const Painting& painting) {
    std::vector<double> out{coordinate(painting.rect.width), coordinate(painting.rect.height)};
    for (const GraphicsOp& op : painting.ops) {
        const auto& v = op.values;
        const double pattern = op.pattern;
        switch (op.kind) {
            case GraphicsOp::Kind::set_source_jrgba:
                out.push_back(0);
                push_rgba(out, v);
                break;
            case GraphicsOp::Kind::rectangle_fill_fast:
                out.push_back(1);
                push_rectangle(out, v);
                break;
            case GraphicsOp::Kind::pattern_create_linear:
                out.insert(out.end(), {2, pattern, coordinate(v[0]), coordinate(v[1]),
                                       coordinate(v[2]), coordinate(v[3])});
                break;
            case GraphicsOp::Kind::pattern_add_color_stop_rgba:
                out.insert(out.end(), {3, pattern, unit(op.offset)});
                push_rgba(out, v);
                break;
            case GraphicsOp::Kind::set_source:
                out.insert(out.end(), {4, pattern});
                break;
            case GraphicsOp::Kind::rectangle:
                out.push_back(5);
                push_rectangle(out, v);
                break;
            case GraphicsOp::Kind::fill:
                out.push_back(6);
                break;
            case GraphicsOp::Kind::pattern_destroy:
                out.insert(out.end(), {7, pattern});
                break;
        }
    }
    return out;
}

// Writes the length of the new list, then by turns a count of numbers kept and a count of changed
// numbers followed by their values. From 10, 20, 1 to 10, 25, 1 it appends "3,1,1,25,1": three
// numbers, keep one, change one to 25, keep one. With an empty previous list the whole frame is
// written as one changed run.
void append_frame_difference(const std::vector<double>& previous, const std::vector<double>& next,
                             std::string& out) {
    // Compared as the page will hold them: after rounding.
    const auto same = [&](size_t i) {
        // A position beyond the end of the previous list counts as changed, so a longer frame
        // carries its new numbers in full.
        return i < previous.size() &&
               std::llround(previous[i] * 1e4) == std::llround(next[i] * 1e4);
    };
    const auto comma = [&out]() {
        if (!out.empty()) {
            out += ',';
        }
    };
    comma();
    out += std::to_string(next.size());
    size_t i = 0;
    while (i < next.size()) {
        size_t kept = 0;
        while (i + kept < next.size() && same(i + kept)) {
            ++kept;
        }
        out += ',';
        out += std::to_string(kept);
        i += kept;
        // A kept run that reaches the end closes the frame; no changed count follows it.
        if (i >= next.size()) {
            break;
        }
        // A changed run goes on over single unchanged numbers: one value
        // costs less than two run counts.
        size_t end = i;
        while (end < next.size()) {
            if (!same(end)) {
                ++end;
            } else if (end + 1 < next.size() && !same(end + 1)) {
                // The number after the unchanged one is known to differ, so both join the run:
                // changes at 3 and 5 make one run of three values.
                end += 2;
            } else {
                break;
            }
        }
        out += ',';
        out += std::to_string(end - i);
        for (; i < end; ++i) {
            out += ',';
            out += page_number(next[i]);
        }
    }
}

// At 30 frames a second the interval is 33.33 ms; it spaces both the painted frames and the peak
// bins.
HtmlRecorder::HtmlRecorder(const RunConfig& config)
    : config_(config), frame_ms_(1000.0 / config.html_fps) {}

HtmlRecorder::~HtmlRecorder() = default;

// A negative frame count means the length is not known. Frames, times and sound gathered before
// are not cleared, so a recorder serves one run.
void HtmlRecorder::begin(int64_t channels, double samplerate, int64_t frames) {
    channels_ = channels;
    samplerate_ = samplerate;
    // With no known length the limit is out of reach, and take_samples keeps every frame.
    frames_limit_ = frames < 0 ? std::numeric_limits<int64_t>::max() : frames;
    peak_bins_.assign(static_cast<size_t>(channels), {});
    const bool from_file = !config_.input_path.empty() && config_.input_path != "-";
    // The kept sound goes into the page as one 16-bit WAV, whose sizes are
    // 32-bit; a length not known in advance (a stream) is not kept.
    constexpr double wav_data_most = 4294967295.0 - 64;
    // The tests below go in order, and the first that holds decides; not_kept_ then carries the
    // reason that write gives the page.
    keep_pcm_ = false;
    if (from_file) {
        // A file needs neither kept samples nor a reason, as write links it or embeds it from
        // disk.
        not_kept_.clear();
    } else if (frames < 0) {
        not_kept_ = "of a length not known in advance: not kept for listening";
    } else if (!(static_cast<double>(frames) / samplerate <= html_embedded_signal_limit_s + 1e-9)) {
        // The test asks for "not within the limit", so a length that is NaN, as 0 frames at a rate
        // of 0 would give, ends here too.
        not_kept_ = "longer than " + page_number(html_embedded_signal_limit_s) +
                    " s: not kept for listening";
    } else if (static_cast<double>(frames) * static_cast<double>(channels) * 2 > wav_data_most) {
        // Samples take two bytes each; the 64 bytes held back cover the headers that the RIFF size
        // counts as well.
        not_kept_ = "larger than one WAV file holds: not kept for listening";
    } else {
        keep_pcm_ = true;
    }
    if (keep_pcm_) {
        pcm_.reserve(static_cast<size_t>(frames * channels));
    }
}

// Samples come as one array per channel. Frames past the announced length add neither peaks nor
// sound.
void HtmlRecorder::take_samples(const double* const* samples, int64_t channels, int64_t frames) {
    // With a limit of 100 and 64 frames seen, a vector of 64 keeps 36; after it the difference is
    // negative and the clamp gives 0.
    const int64_t kept = std::clamp<int64_t>(frames_limit_ - frames_seen_, 0, frames);
    const int64_t count = std::min(channels, channels_);
    // The vector is cut where the frame intervals change, so each piece
    // adds to one peak bin.
    const double frames_per_bin = frame_ms_ * samplerate_ / 1000.0;
    // At 25 frames a second and 44100 Hz a bin holds 1764 frames, so a vector of 64 starting at
    // frame 1728 is cut after 36: the rest belongs to the next bin.
    for (int64_t start = 0; start < kept;) {
        const int64_t at = frames_seen_ + start;
        // Bin k holds the frames from k to k + 1 intervals; the small
        // allowance keeps a whole-number boundary where it belongs.
        const auto bin = static_cast<int64_t>((static_cast<double>(at) + 1e-6) / frames_per_bin);
        const auto bin_end =
            static_cast<int64_t>(std::ceil(static_cast<double>(bin + 1) * frames_per_bin - 1e-6));
        // Taking at least one frame each time makes the loop end even when rounding puts the bin's
        // end at or before its start.
        const int64_t end = std::min(kept, std::max(bin_end - frames_seen_, start + 1));
        for (int64_t c = 0; c < count; ++c) {
            std::vector<double>& bins = peak_bins_[static_cast<size_t>(c)];
            const double* x = samples[c];
            double top = 0;
            for (int64_t i = start; i < end; ++i) {
                const double a = std::fabs(x[i]);
                top = a > top ? a : top;  // NaN leaves it as it is
            }
            // Silent pieces add no bin, so silence at the end of a run leaves the list short.
            if (top > 0) {
                const auto b = static_cast<size_t>(bin);
                if (b >= bins.size()) {
                    // Intervals skipped as silent are filled in with zeros, so that the index
                    // still gives the time.
                    bins.resize(b + 1, 0.0);
                }
                // Several vectors may fall into one bin; the highest peak stays.
                bins[b] = std::max(bins[b], top);
            }
        }
        start = end;
    }
    if (keep_pcm_) {
        for (int64_t i = 0; i < kept; ++i) {
            for (int64_t c = 0; c < channels_; ++c) {
                // A channel missing from this vector is filled with silence, so the interleaved
                // sound stays channels_ wide.
                const double x = c < channels ? samples[c][i] : 0.0;
                // Peaks over full scale are clipped in the kept sound only; the bins above hold
                // them as they were. Scaling by 32767 keeps both ends within 16 bits.
                const double scaled = std::isnan(x) ? 0.0 : std::clamp(x, -1.0, 1.0) * 32767.0;
                pcm_.push_back(static_cast<int16_t>(std::lround(scaled)));
            }
        }
    }
    // All frames count, not just the kept ones, because this is the position of the next vector.
    frames_seen_ += frames;
}

// Takes a frame when one is due. With vectors of 64 at 48 kHz and 30 frames a second, the first
// call paints, and the next painting comes at vector 25, at 33.33 ms. paint is called only when
// its result is used.
void HtmlRecorder::after_vector(double elapsed_ms, const std::function<Painting()>& paint) {
    // One paint per vector at most: frames due in the same vector would
    // show the same thing.
    const double due = static_cast<double>(frame_times_.size()) * frame_ms_;
    if (due > elapsed_ms + 1e-9 && !frame_times_.empty()) {
        return;
    }
    const Painting painting = paint();
    std::vector<double> numbers = painting_numbers(painting);
    // Called before the time is added, so the number passed is this frame's index, from 0.
    if (on_frame) {
        on_frame(frame_times_.size(), elapsed_ms, painting);
    }
    append_frame_difference(previous_, numbers, frames_text_);
    // Must follow the difference above, which needs the old list.
    previous_ = std::move(numbers);
    frame_times_.push_back(elapsed_ms);
    // Frame times that this vector covered are skipped, not taken twice.
    while (static_cast<double>(frame_times_.size()) * frame_ms_ <= elapsed_ms + 1e-9) {
        // The repeated frame is "length, all kept", just what append_frame_difference writes for
        // equal lists. With 10 ms frames and a first call at 25 ms, the frames due at 0, 10 and 20
        // all take the time 25.
        frame_times_.push_back(elapsed_ms);
        frames_text_ += ",";
        frames_text_ += std::to_string(previous_.size());
        frames_text_ += ",";
        frames_text_ += std::to_string(previous_.size());
    }
}

// Returns false with a message in error on failure, when part of the page may already be written.
// The caller gives the file its name only after true.
bool HtmlRecorder::write(std::FILE* out, const RunResult& result, std::string& error) {
    Json meta = {
        {"label", result.source_label},
        {"channels", result.channels},
        {"samplerate", result.samplerate},
        {"vector", result.vector},
        {"duration_ms", result.duration_ms},
        {"fps", config_.html_fps},
        {"linear", result.linear},
        {"horizontal", result.horizontal},
        {"range", {result.range_low, result.range_high}},
    };
    Json attributes = Json::array();
    // Pairs in a list, not keys of an object, keep the order and any name given twice.
    for (const auto& [name, text] : config_.attributes) {
        attributes.push_back({name, text});
    }
    meta["attributes"] = attributes;

    // Where the page finds its sound.
    std::string audio_payload;
    const bool from_file = !config_.input_path.empty() && config_.input_path != "-";
    if (from_file && config_.html_embed_audio) {
        std::ifstream in(config_.input_path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file that could not be opened leaves its stream failed; this ends the call before
        // anything is written.
        if (!in) {
            error = "cannot read '" + config_.input_path + "' to embed it in the page";
            return false;
        }
        // The whole file is embedded even when the run began inside it, so offset_ms tells where:
        // a start at 2.5 s gives 2500.
        audio_payload = base64(bytes.str());
        meta["audio"] = {{"kind", "embedded"},
                         {"mime", audio_mime(config_.input_path)},
                         {"offset_ms", config_.start_s * 1000}};
    } else if (from_file) {
        // The link is relative to the page's own folder: from /a/out/run.html to /a/in/x.wav it is
        // "../in/x.wav".
        const std::filesystem::path page_folder = normal_absolute(config_.html_path).parent_path();
        const std::filesystem::path relative =
            normal_absolute(config_.input_path).lexically_relative(page_folder);
        meta["audio"] = {
            {"kind", "link"}, {"src", url_path(relative)}, {"offset_ms", config_.start_s * 1000}};
    } else if (keep_pcm_) {
        // This sound begins with the run, so it needs no offset.
        audio_payload = base64(wav_bytes(pcm_, channels_, samplerate_));
        meta["audio"] = {{"kind", "embedded"}, {"mime", "audio/wav"}};
    } else {
        meta["audio"] = {{"kind", "none"}, {"why", not_kept_}};
    }

    // The summary: the run's own figures for each channel, as the terminal
    // and the summary file give them, rounded for the page.
    std::vector<std::string> report_text(static_cast<size_t>(result.channels));
    std::vector<int64_t> count(static_cast<size_t>(result.channels), 0);
    for (const LevelReport& report : result.reports) {
        // A report for a channel the run does not have would index outside the lists below.
        if (report.channel < 0 || report.channel >= result.channels) {
            continue;
        }
        const auto c = static_cast<size_t>(report.channel);
        std::string& text = report_text[c];
        if (!text.empty()) {
            text += ',';
        }
        text += page_number(report.t_ms);
        text += ',';
        text += json_number(report.level);
        ++count[c];
    }
    Json summary = Json::array();
    for (size_t c = 0; c < static_cast<size_t>(result.channels); ++c) {
        // Stands in for a channel without figures, so that each channel still gets its row.
        const ChannelSummary empty{};
        const ChannelSummary& figures = result.summary && c < result.summary->channels().size()
                                            ? result.summary->channels()[c]
                                            : empty;
        Json row = {{"channel", c},
                    {"sample_peak_dbfs", nullptr},
                    {"sample_peak_at_ms", nullptr},
                    {"samples_over_full_scale", figures.full_scale_samples},
                    {"highest_level", nullptr},
                    {"first_report_ms", nullptr},
                    {"reports", count[c]}};
        // A silent channel keeps null here instead of the -999 that db_of would give.
        if (figures.sample_peak > 0 && figures.sample_peak_frame >= 0) {
            row["sample_peak_dbfs"] = std::round(db_of(figures.sample_peak) * 100.0) / 100.0;
            // Rounded in microseconds, then divided into milliseconds: frame 100 at 48 kHz is
            // 2083.33, so 2.083 ms.
            row["sample_peak_at_ms"] =
                std::round(static_cast<double>(figures.sample_peak_frame) * 1e6 / samplerate_) /
                1000.0;
        }
        if (figures.highest_level && std::isfinite(*figures.highest_level)) {
            row["highest_level"] = *figures.highest_level;
        }
        if (figures.first_report_ms) {
            row["first_report_ms"] = *figures.first_report_ms;
        }
        summary.push_back(row);
    }
    meta["summary"] = summary;

    const std::string& page = html_page_template();
    const std::string marker = "<!--ZELL_DATA-->";
    // The marker is looked for before the first write, so a template without it leaves the output
    // untouched.
    const size_t at = page.find(marker);
    if (at == std::string::npos) {
        error = "the page template has no place for its data";
        return false;
    }
    // After the first failed write, ok skips all later ones.
    bool ok = put(out, page.substr(0, at));
    ok = ok && put(out, "<script type=\"application/json\" id=\"zell-meta\">");
    // This block alone carries free text and needs the escaping; those after it hold numbers,
    // nulls and base64, where no "<" occurs.
    ok = ok && put(out, script_json(meta));
    ok = ok && put(out, "</script>\n<script type=\"application/json\" id=\"zell-frames\">{\"t\":[");
    std::string times;
    for (size_t i = 0; i < frame_times_.size(); ++i) {
        if (i > 0) {
            times += ',';
        }
        times += page_number(frame_times_[i]);
    }
    ok = ok && put(out, times);
    ok = ok && put(out, "],\"d\":[");
    ok = ok && put(out, frames_text_);
    ok = ok && put(out, "],\"reports\":[");
    for (size_t c = 0; c < report_text.size(); ++c) {
        ok = ok && put(out, (c > 0 ? ",[" : "[") + report_text[c] + "]");
    }
    ok = ok && put(out, "],\"peaks\":[");
    // Counts the run's channels, not the bins, so a channel without peaks still writes an empty
    // list and the order holds.
    for (size_t c = 0; c < static_cast<size_t>(result.channels); ++c) {
        std::string bins = c > 0 ? ",[" : "[";
        if (c < peak_bins_.size()) {
            for (size_t k = 0; k < peak_bins_[c].size(); ++k) {
                if (k > 0) {
                    bins += ',';
                }
                bins += page_number(std::round(db_of(peak_bins_[c][k]) * 100.0) / 100.0);
            }
        }
        bins += "]";
        ok = ok && put(out, bins);
    }
    ok = ok && put(out, "]}</script>\n");
    // Present only when the sound is embedded; for a linked file or none, the metadata says all
    // there is.
    if (!audio_payload.empty()) {
        ok = ok && put(out, "<script type=\"application/octet-stream\" id=\"zell-audio\">");
        ok = ok && put(out, audio_payload);
        ok = ok && put(out, "</script>\n");
    }
    ok = ok && put(out, page.substr(at + marker.size()));
    if (!ok || std::ferror(out) != 0) {
        error = "cannot write '" + config_.html_path + "'";
        return false;
    }
    return true;
}

}  // namespace minihost::cli
