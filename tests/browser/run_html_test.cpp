// The run page outside the browser: the frame differences read back to the
// frames, the ops are cut as the cairo replay cuts them, the command writes
// the page's data (summary, frames, sound) right, and it refuses bad names
// leaving nothing behind.
#include "run_html.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_process.hpp"

namespace zell::test {
namespace {

using minihost::cli::append_frame_difference;
using minihost::cli::page_number;

// Splits on commas and parses each item with std::stod. An empty text gives an empty list, while
// an empty or non-numeric item throws and so fails the test that called it.
std::vector<double> read_numbers(const std::string& text) {
    std::vector<double> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        out.push_back(std::stod(item));
    }
    return out;
}

// Reads one difference as the page does; returns the new frame.
std::vector<double> apply(const std::vector<double>& previous, const std::vector<double>& d,
                          size_t& at) {
    // A difference is the new length, then alternating counts: how many numbers to keep, how many
    // change, and the changed values. For example, 5,0,1,9,3,1,8 turns {1,2,3,4,5} into
    // {9,2,3,4,8}: keep 0, take 9, keep 3, take 8.
    const auto n = static_cast<size_t>(d.at(at++));
    std::vector<double> frame = previous;
    // Shrinking drops the tail, and growing fills it with not-a-number. That value equals nothing,
    // not even itself, so a new slot the difference fails to set makes the frame comparison fail.
    frame.resize(n, std::numeric_limits<double>::quiet_NaN());
    size_t pos = 0;
    while (pos < n) {
        pos += static_cast<size_t>(d.at(at++));
        // A keep count that reaches the end closes the frame, with no change count after it.
        // Reading one here would swallow the first number of the next frame.
        if (pos >= n) {
            break;
        }
        auto changed = static_cast<size_t>(d.at(at++));
        while (changed-- > 0) {
            // Both accesses are bounds-checked, so a change count that is too large throws instead
            // of writing past the frame.
            frame.at(pos++) = d.at(at++);
        }
    }
    return frame;
}

// Numbers as the page's data writes them: four decimals at most, no
// trailing zeros, no "-0", and no word JSON lacks.
TEST(PageNumber, WritesFourDecimalsAtMost) {
    // The rows sit at the edges of the format: -0.00004 rounds to zero and must also lose its
    // sign, 1e15 must not turn into exponent notation, and values that are not finite become 0.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.123456, "0.1235"},
        {-0.00004, "0"},
        {0.00005, "0.0001"},
        {26.28571, "26.2857"},
        {-1.5, "-1.5"},
        {100.0, "100"},
        {0.1, "0.1"},
        {1e15, "1000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_number(c.value), c.text) << c.value;
    }
}

// Passes the expected values through the page's own formatting, since the text keeps only four
// decimals: 26.28571 can only come back as 26.2857.
std::vector<double> rounded(const std::vector<double>& v) {
    std::vector<double> out;
    for (const double x : v) {
        out.push_back(std::stod(page_number(x)));
    }
    return out;
}

// One test case: frames in the order they are shown, each written as a difference from the one
// before it. The label also becomes the test's name.
struct FrameSequence {
    const char* what;
    std::vector<std::vector<double>> frames;
};

class FrameDifferences : public testing::TestWithParam<FrameSequence> {};

// Writes all differences into one text and reads them back with a single running position. A frame
// that consumes too many or too few numbers therefore also spoils the frames after it.
TEST_P(FrameDifferences, ReadBackToEachFrame) {
    const auto& frames = GetParam().frames;
    std::string text;
    std::vector<double> previous;
    for (const auto& frame : frames) {
        append_frame_difference(previous, frame, text);
        // The writer compares with the unrounded previous frame, while the reader below only holds
        // rounded numbers. The two must still agree when a change vanishes in rounding, as from
        // 0.123456 to 0.12346, both 0.1235.
        previous = frame;
    }
    const std::vector<double> d = read_numbers(text);
    size_t at = 0;
    std::vector<double> shown;
    for (size_t f = 0; f < frames.size(); ++f) {
        shown = apply(shown, d, at);
        EXPECT_EQ(shown, rounded(frames[f])) << "frame " << f;
    }
    EXPECT_EQ(at, d.size()) << "numbers left over after the last frame";
}

// The sequences cover changes at both ends, alternating changes, growing, shrinking and empty
// frames, because the keep and change counts meet the frame's end differently in each.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FrameDifferences,
    testing::Values(
        FrameSequence{"same", {{40, 200, 0, 0.2, 0.2, 0.2, 1}, {40, 200, 0, 0.2, 0.2, 0.2, 1}}},
        FrameSequence{"first and last change", {{1, 2, 3, 4, 5}, {9, 2, 3, 4, 8}}},
        FrameSequence{"every other changes", {{1, 2, 3, 4, 5, 6, 7}, {0, 2, 0, 4, 0, 6, 0}}},
        FrameSequence{"grows", {{1, 2}, {1, 2, 6, 3, 3}, {1, 2, 6, 3, 3, 7}}},
        FrameSequence{"shrinks", {{1, 2, 3, 4, 5, 6}, {1, 2, 3}, {1, 9}}},
        FrameSequence{"from nothing to nothing", {{}, {5, 5}, {}}},
        FrameSequence{"fractions round to four decimals",
                      {{0.123456, -0.00004, 26.28571}, {0.12346, 0.00004, 26.2857}}},
        FrameSequence{"long runs",
                      {std::vector<double>(500, 3.5),
                       [] {
                           // Leaves 250 equal numbers, then two neighbouring changes, 247 equal
                           // numbers and a change in the very last slot, where no keep count is
                           // needed to finish the frame.
                           std::vector<double> v(500, 3.5);
                           v[250] = 1;
                           v[251] = 2;
                           v[499] = 0;
                           return v;
                       }()}}),
    [](const testing::TestParamInfo<FrameSequence>& sequence) {
        // GoogleTest allows only letters, digits and underscores in these names, so "first and
        // last change" becomes first_and_last_change. Labels must stay distinct after this
        // replacement.
        std::string name = sequence.param.what;
        for (char& c : name) {
            // std::isalnum is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// The two numbers are the length and one keep count spanning the whole frame.
TEST(FrameDifferences, AnUnchangedFrameCostsTwoNumbers) {
    const std::vector<double> frame(300, 12.25);
    std::string text;
    append_frame_difference(frame, frame, text);
    EXPECT_EQ(text, "300,300");
}

TEST(PaintingNumbers, CutValuesAsTheCairoReplayDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    minihost::Painting painting;
    painting.rect = {0, 0, 30, 100};
    using Kind = minihost::GraphicsOp::Kind;
    // Each op carries values outside its range or not a number, mixed with ordinary ones, so the
    // expected list shows both what is cut and what passes unchanged.
    painting.ops = {
        {Kind::set_source_jrgba, {1.5, -0.2, nan, 0.5}, 0, -1},
        {Kind::rectangle_fill_fast, {nan, 10, 5, 1e9}, 0, -1},
        {Kind::pattern_create_linear, {0, nan, 0, 100}, 0, 0},
        {Kind::pattern_add_color_stop_rgba, {0.1, 0.2, 0.3, 1}, 2.0, 0},
        {Kind::set_source, {}, 0, 0},
        {Kind::rectangle, {-1e9, 2, 1e9 + 10, 4}, 0, -1},
        {Kind::fill, {}, 0, -1},
        {Kind::pattern_destroy, {}, 0, 0},
    };
    // Coordinates are cut to plus or minus this bound, 4194304.
    const double far = 1 << 22;
    // Each op becomes its code followed by its own operands, with no count between them, so a
    // wrong operand count shifts the rest. Rectangles have their edges cut, not their sizes: a
    // height of 1e9 from y 10 ends at the bound, leaving far - 10. The other one runs from -1e9 to
    // 10, so its width becomes 10 + far.
    const std::vector<double> expected = {
        30, 100,                                   // the box
        0,  1,    0,  0,        0.5,               // colour cut to 0..1
        1,  0,    10, 0,        far - 10,          // x NaN: from 0 to NaN+5, which is 0
        2,  0,    0,  0,        0,        100,     // gradient
        3,  0,    1,  0.1,      0.2,      0.3, 1,  // offset cut to 1
        4,  0,                                     // set_source
        5,  -far, 2,  10 + far, 4,                 // x cut, right edge kept
        6,                                         // fill
        7,  0,                                     // destroy
    };
    EXPECT_EQ(minihost::cli::painting_numbers(painting), expected);
}

// ---- Through the command ----

std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const size_t from = text.find(start);
    // A missing start marker gives an empty text, which the JSON readers below turn into a parse
    // exception.
    if (from == std::string::npos) {
        return {};
    }
    const size_t to = text.find(end, from + start.size());
    // If the end marker is missing, the length is larger than what remains and substr returns
    // everything up to the end of the text.
    return text.substr(from + start.size(), to - from - start.size());
}

// Throws when the element is missing or its text is not valid JSON, which fails a test without
// further checks.
nlohmann::json page_meta(const std::string& page) {
    return nlohmann::json::parse(
        between(page, "<script type=\"application/json\" id=\"zell-meta\">", "</script>"));
}

nlohmann::json page_frames(const std::string& page) {
    return nlohmann::json::parse(
        between(page, "<script type=\"application/json\" id=\"zell-frames\">", "</script>"));
}

// Collects six bits per character and emits a byte once eight are pending: "UklG" gives the 24
// bits of "RIF". Characters outside the alphabet, such as line breaks and the padding sign, are
// skipped.
std::string unbase64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t v = alphabet.find(c);
        if (v == std::string::npos) {
            continue;
        }
        // At most 12 bits are pending at a time. Older ones may shift out of the unsigned word,
        // and the mask below hides those that remain.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

// Reads an unsigned little-endian number by walking from the highest byte down: 80 BB 00 00 gives
// 0xBB80, which is 48000. The cast to uint8_t keeps bytes above 0x7F from being sign-extended.
uint32_t le(const std::string& bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
    }
    return v;
}

TEST(RunHtmlPage, SummaryFramesAndTheRenderedSound) {
    const std::string out = scratch_path("signal.html");
    const std::string summary_file = scratch_path("signal.summary.json");
    // The expected counts follow from these options: 1.5 s at 48000 samples a second is 72000
    // samples per channel, and at 20 frames a second it is 30 intervals.
    const CommandResult run =
        run_minihost({"run", "--signal", "sine:1000:0.5,constant:1,silence", "--duration", "1.5",
                      "--tail", "0", "--fps", "20", "--html", out, "--summary", summary_file});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string page = read_file(out);
    const auto meta = page_meta(page);
    const auto frames = page_frames(page);

    // Sine at half scale: -6.02 dBFS; a constant at full scale: every
    // sample counts as at full scale; silence: no peak, nothing reported.
    const auto& summary = meta.at("summary");
    ASSERT_EQ(summary.size(), 3u);
    // The page rounds to two decimals, an error of at most 0.005, which the tolerance just covers.
    EXPECT_NEAR(summary[0].at("sample_peak_dbfs").get<double>(), 20 * std::log10(0.5), 0.006);
    EXPECT_EQ(summary[0].at("samples_over_full_scale"), 0);
    EXPECT_EQ(summary[1].at("sample_peak_dbfs").get<double>(), 0.0);
    EXPECT_EQ(summary[1].at("samples_over_full_scale"), 72000);
    EXPECT_EQ(summary[1].at("sample_peak_at_ms").get<double>(), 0.0);
    EXPECT_TRUE(summary[2].at("sample_peak_dbfs").is_null());
    EXPECT_EQ(summary[2].at("reports"), 0);
    EXPECT_GT(summary[0].at("reports").get<int>(), 0);
    // Each report takes two numbers in the page's list.
    EXPECT_EQ(frames.at("reports").at(0).size(), 2 * summary[0].at("reports").get<size_t>());
    // The same figures as the run's summary file, rounded for the page.
    const auto figures = nlohmann::json::parse(read_file(summary_file)).at("channels");
    for (size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const auto& row = summary[c];
        const auto& file = figures[c];
        // The page and the summary file use different keys for the same count.
        EXPECT_EQ(row.at("samples_over_full_scale"), file.at("samples_at_full_scale"));
        EXPECT_EQ(row.at("highest_level"), file.at("highest_level_db"));
        EXPECT_EQ(row.at("first_report_ms"), file.at("first_report_ms"));
        // A silent channel has null here, which cannot be read as a double.
        if (!row.at("sample_peak_dbfs").is_null()) {
            EXPECT_EQ(row.at("sample_peak_dbfs").get<double>(),
                      std::round(file.at("sample_peak_dbfs").get<double>() * 100) / 100);
            // Times are rounded to three decimals, whereas the decibel figures above keep two.
            EXPECT_EQ(row.at("sample_peak_at_ms").get<double>(),
                      std::round(file.at("sample_peak_ms").get<double>() * 1000) / 1000);
        }
    }

    // 20 frames a second over 1.5 s and a last one at its end; one peak
    // bin per frame interval.
    EXPECT_EQ(frames.at("t").size(), 31u);
    EXPECT_EQ(frames.at("peaks").at(0).size(), 30u);
    // Bin 10 covers 500 to 550 ms, which is 50 whole periods of the 1 kHz sine, so it reaches the
    // full half-scale peak.
    EXPECT_NEAR(frames.at("peaks").at(0).at(10).get<double>(), -6.02, 0.01);

    // Short and generated: the sound is in the page as a 3-channel WAV.
    ASSERT_EQ(meta.at("audio").at("kind"), "embedded");
    const std::string wav = unbase64(
        between(page, "<script type=\"application/octet-stream\" id=\"zell-audio\">", "</script>"));
    // The header takes 68 bytes: 12 for RIFF and WAVE, 48 for the extensible format chunk and 8
    // for the data chunk's header. Samples must follow it.
    ASSERT_GT(wav.size(), 68u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own four bytes and the four of the tag before it.
    EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(le(wav, 20, 2), 0xFFFEu);  // extensible: more than two channels
    EXPECT_EQ(le(wav, 22, 2), 3u);
    EXPECT_EQ(le(wav, 24, 4), 48000u);
    EXPECT_EQ(wav.substr(60, 4), "data");
    // Three channels of two bytes each make 432000 bytes of samples.
    EXPECT_EQ(le(wav, 64, 4), 1.5 * 48000 * 3 * 2);
    // Samples are interleaved, so channel 1 begins two bytes into the first frame.
    EXPECT_EQ(le(wav, 68 + 2, 2), 32767u) << "channel 1 of the first frame: full scale";
}

TEST(RunHtmlPage, APeakFallsInTheFrameIntervalOfItsTime) {
    // At 48 kHz and 30 frames a second an interval is 1600 samples: a
    // burst starting at 1 s (sample 48000) opens interval 30, not 29, and
    // one starting just before 2 s (sample 95999) is in interval 59.
    const std::string signal =
        R"([{"kind":"sequence","parts":[{"ms":1000,"signal":{"kind":"silence"}},)"
        R"({"ms":1,"signal":{"kind":"constant","value":0.5}}]},)"
        R"({"kind":"sequence","parts":[{"ms":1999.979166666,"signal":{"kind":"silence"}},)"
        R"({"ms":1,"signal":{"kind":"constant","value":0.25}}]}])";
    const std::string out = scratch_path("bins.html");
    const CommandResult run =
        run_minihost({"run", "--signal", signal, "--duration", "3", "--html", out});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto peaks = page_frames(read_file(out)).at("peaks");
    // A bin in which the channel stayed silent reads -999. Checking the bin before each burst as
    // well catches a peak placed one interval early.
    EXPECT_EQ(peaks.at(0).at(29).get<double>(), -999);
    EXPECT_NEAR(peaks.at(0).at(30).get<double>(), -6.02, 0.01);
    EXPECT_EQ(peaks.at(1).at(58).get<double>(), -999);
    EXPECT_NEAR(peaks.at(1).at(59).get<double>(), -12.04, 0.01);
    const auto summary = page_meta(read_file(out)).at("summary");
    EXPECT_EQ(summary.at(0).at("sample_peak_at_ms").get<double>(), 1000.0);
}

// Unlike the 1.5 s run above, 61 s of generated sound is not embedded, and the audio element must
// be absent altogether.
TEST(RunHtmlPage, ALongGeneratedSignalPlaysSilent) {
    const std::string out = scratch_path("long.html");
    const CommandResult run = run_minihost(
        {"run", "--signal", "sine:100:0.1", "--duration", "61", "--fps", "2", "--html", out});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string page = read_file(out);
    EXPECT_EQ(page_meta(page).at("audio").at("kind"), "none");
    EXPECT_EQ(page.find("id=\"zell-audio\""), std::string::npos);
}

// A run begun inside its file (--start) tells the page where its time 0
// lies in the sound it links, so that the two play in step.
TEST(RunHtmlPage, ARunFromInsideItsFileGivesThePageTheSoundsOffset) {
    // Three seconds of a quiet 16-bit mono tone at 8 kHz.
    constexpr uint32_t rate = 8000, frames = 3 * rate;
    std::string wav = "RIFF";
    // Appends the lowest bytes of the value first, as WAV requires.
    const auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    // The size counts what follows it: 4 bytes of WAVE, 24 of format chunk, 8 of data header and
    // the samples.
    put(36 + 2 * frames, 4);
    wav += "WAVEfmt ";
    // In order: chunk length, PCM tag, one channel, sample rate, bytes per second, bytes per frame
    // and bits per sample.
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(2 * rate, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(2 * frames, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // The cast goes through int16_t because converting a negative double straight to an
        // unsigned type is undefined, while int16_t to uint16_t wraps to the two's complement bits
        // the file needs.
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(0.3 * i))), 2);
    }
    const std::string wav_path = scratch_path("offset.wav");
    write_file(wav_path, wav);
    // A start of 0 must still give an offset, namely 0. The option is in seconds and the page in
    // milliseconds, so 1.5 becomes 1500.
    for (const double start : {0.0, 1.5}) {
        const std::string out = scratch_path("offset.html");
        const CommandResult run = run_minihost(
            {"run", wav_path, "--start", page_number(start), "--quiet", "--html", out});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const nlohmann::json audio = page_meta(read_file(out)).at("audio");
        EXPECT_EQ(audio.at("kind"), "link");
        EXPECT_EQ(audio.at("offset_ms").get<double>(), start * 1000);
    }
}

// A box size that is not a number still gives the page data it can parse.
TEST(RunHtmlPage, ABoxSizeThatIsNotANumberLeavesThePageReadable) {
    const std::string out = scratch_path("nan-size.html");
    const CommandResult run = run_minihost({"run", "--duration", "0.5", "--attr",
                                            "patching_rect=0 0 nan 100", "--quiet", "--html", out});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string page = read_file(out);
    // JSON has no literal for not-a-number, so a size written out as nan would make these parses
    // throw.
    EXPECT_NO_THROW(page_meta(page));
    EXPECT_NO_THROW(page_frames(page));
}

TEST(RunHtmlPage, RefusesBadNamesAndLeavesNoFile) {
    const std::filesystem::path folder = scratch_path("refused");
    // Creates the parent folder too, and a directory whose name ends properly, so that only its
    // being a folder can cause the refusal.
    std::filesystem::create_directories(folder / "a folder.html");
    struct Case {
        std::vector<std::string> args;
        const char* message_part;
    };
    // Each case pairs the options with a part of the expected message. The last one ends the
    // command line at --html, leaving it without a value.
    const std::vector<Case> cases = {
        {{"--html", (folder / "page.png").string()}, "ending in .html"},
        {{"--html", (folder / "page").string()}, "ending in .html"},
        {{"--html", (folder / "missing" / "page.html").string()}, "cannot write"},
        {{"--html", (folder / "a folder.html").string()}, "folder"},
        {{"--html", (folder / "page.html").string(), "--fps", "0"}, "--fps"},
        {{"--html"}, "needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "--duration", "0.2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult run = run_minihost(args);
        EXPECT_EQ(run.exit_status, 2) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
        // The refusal must be exactly one line, so a usage text printed after it would fail here.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    // Only the directory made above may remain. This also shows that the missing parent folder was
    // not created and that the bad --fps was refused before page.html was opened or left behind.
    EXPECT_EQ(left, std::vector<std::string>{"a folder.html"});
}

// Covers the short .htm form as well as the letter case.
TEST(RunHtmlPage, UpperCaseExtensionsAreTaken) {
    const std::string out = scratch_path("LOUD.HTM");
    const CommandResult run = run_minihost({"run", "--duration", "0.2", "--html", out});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(read_file(out).find("zell-frames"), std::string::npos);
}

}  // namespace
}  // namespace zell::test
