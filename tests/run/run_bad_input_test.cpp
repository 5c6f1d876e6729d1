// Bad input to `minihost run`: one line on standard error naming the
// problem, exit status 2, and no output file left behind, not even a
// temporary one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

// Feeds `minihost run` one bad command line per table row and checks the refusal from outside, as
// a process. The suite's setup writes the input files once; the test body then swaps the OUT/ and
// IN/ markers for real folders, adds outputs where the row asks for no picture, runs the command
// and inspects the exit status, both streams and the output folder. The rows share the input
// files, so they rely on no run changing them.
double quiet(int) { return 0.1; }

// `what` becomes the test's name, so it has to stay distinct from the other rows even after spaces
// and punctuation turn into underscores: "box-missing" would collide with "box missing".
struct BadInput {
    const char* what;
    std::vector<std::string> args;  // OUT/ is a fresh folder for the outputs
    // Matched as a substring of the error line, so a row can leave out text that depends on the
    // scratch folder.
    const char* message_part;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadInput's namespace;
// without it a failing row's parameter would be printed as raw bytes.
void PrintTo(const BadInput& bad, std::ostream* out) { *out << bad.what; }

class RunRefuses : public testing::TestWithParam<BadInput> {
protected:
    // Runs once, ahead of the first row. Creating the symlink or the pipe fails if its name is
    // taken, so both names must still be free in the scratch folder.
    static void SetUpTestSuite() {
        write_file(scratch_path("empty.wav"), "");
        write_file(scratch_path("text.wav"), "this is not audio, just words in a file\n");
        // Cut off after the comma, so parsing itself fails; list.json below parses but is no
        // object, which is a different refusal.
        write_file(scratch_path("broken.json"), "{\"interval\": 100,");
        write_file(scratch_path("list.json"), "[1, 2]");
        std::filesystem::create_directories(scratch_path("folder.wav"));
        ASSERT_TRUE(write_wav({scratch_path("good.wav"), 48000, 4800, {quiet}}));
        // Written as a WAV with zero frames, unlike empty.wav with its zero bytes: the rows expect
        // "holds no audio" for the one and "is empty" for the other.
        ASSERT_TRUE(write_wav({scratch_path("silent.wav"), 48000, 0, {quiet}}));
        // Valid as a box, so the row that also names it as --summary is refused for the shared
        // path and not for the content.
        write_file(scratch_path("box.json"), "{\"interval\": 100}");
        // Far deeper than anything is built from: refused as it is read.
        constexpr size_t depth = 100000;
        std::string deep;
        for (size_t i = 0; i < depth; ++i) {
            deep += "{\"a\":";
        }
        // The closing braces balance the 100000 opening ones, so the text, about 600 KB, is valid
        // JSON and its depth is the only ground for refusal.
        write_file(scratch_path("deep.json"), deep + "1" + std::string(depth, '}'));
        std::filesystem::create_symlink(scratch_path("good.wav"), scratch_path("link.csv"));
        // Nothing writes to this pipe: a plain blocking open for reading would wait forever, so a
        // run that did not look at the file type first would hang the test.
        ASSERT_EQ(mkfifo(scratch_path("fifo.wav").c_str(), 0600), 0);
    }
};

// Swaps a marker only at the start of a word: with out = "/s/out3", "OUT/none/levels.csv" becomes
// "/s/out3/none/levels.csv". The rest of the word is appended directly, so IN/ works only if
// scratch_path("") ends in a slash.
std::string replaced(std::string word, const std::string& out) {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"OUT/", out + "/"}, {"IN/", scratch_path("")}}) {
        // Searching backwards from position 0 can match only there, which makes this a starts-with
        // test.
        if (word.rfind(from, 0) == 0) {
            word = to + word.substr(from.size());
        }
    }
    return word;
}

TEST_P(RunRefuses, WithOneLineStatus2AndNoOutput) {
    const BadInput& bad = GetParam();
    // The rows run the same function body and so share this counter; folders out1, out2 and so on
    // keep one row's leftovers from being blamed on another.
    static int count = 0;
    const std::string out = scratch_path("out" + std::to_string(++count));
    std::filesystem::create_directories(out);

    std::vector<std::string> args{"run"};
    for (const std::string& word : bad.args) {
        args.push_back(replaced(word, out));
    }
    // Every case asks for both outputs, so each must fail cleanly.
    const bool names_outputs = std::find(args.begin(), args.end(), "--png") != args.end();
    // --png decides for both outputs, so a row that gives --report has to give --png too, or a
    // second --report would be appended.
    if (!names_outputs) {
        args.insert(args.end(), {"--report", out + "/levels.csv", "--png", out + "/meter.png"});
    }

    const CommandResult result = run_minihost(args);
    EXPECT_EQ(result.exit_status, 2);
    const auto lines = split_lines(result.err);
    // Fatal, unlike the checks around it, because lines[0] below needs a line to exist.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind("minihost run: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(bad.message_part), std::string::npos) << lines[0];
    EXPECT_EQ(result.out, "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        left.push_back(entry.path().filename().string());
    }
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
}

// Two of the clash rows reach one file by different names, "OUT/./a.csv" for OUT/a.csv and
// link.csv for good.wav, so comparing the paths as text would not catch them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefuses,
    testing::Values(
        BadInput{"missing file", {"IN/no-such.wav"}, "no such audio file"},
        // The echoed name keeps the message on one line.
        BadInput{"second file with a line end",
                 {"IN/good.wav", "two\nlines.wav"},
                 "one audio file at a time"},
        BadInput{"a folder", {"IN/folder.wav"}, "is a folder"},
        BadInput{"not audio", {"IN/text.wav"}, "unsupported or damaged audio file"},
        BadInput{"empty file", {"IN/empty.wav"}, "is empty"},
        BadInput{"no frames", {"IN/silent.wav"}, "holds no audio"},
        BadInput{"unknown attribute",
                 {"IN/good.wav", "--attr", "loudness=3"},
                 "unknown attribute 'loudness'"},
        BadInput{"menu word", {"IN/good.wav", "--attr", "mode=Loud"}, "cannot take 'Loud'"},
        BadInput{
            "word for number", {"IN/good.wav", "--attr", "interval=often"}, "cannot take 'often'"},
        BadInput{"value count", {"IN/good.wav", "--attr", "display_range=-60"}, "takes 2 values"},
        BadInput{"no value", {"IN/good.wav", "--attr", "interval="}, "needs a value"},
        BadInput{"signal kind", {"--signal", "square:440"}, "bad signal"},
        BadInput{"signal number", {"--signal", "sine:fast"}, "bad signal"},
        BadInput{"signal json", {"--signal", "{\"kind\":"}, "not valid JSON"},
        BadInput{"signal field", {"--signal", "{\"kind\":\"sine\"}"}, "needs \"freq\""},
        BadInput{"signal file", {"--signal", "file:IN/no-such.wav"}, "no such audio file"},
        BadInput{"signal infinite",
                 {"--signal", "sine:inf"},
                 "bad signal: sine frequency \"inf\" is not a finite decimal number"},
        BadInput{"signal not a number",
                 {"--signal", "sine:440,constant:nan"},
                 "bad signal: constant value \"nan\" is not a finite decimal number"},
        BadInput{"signal hexadecimal",
                 {"--signal", "noise:0x1p-1"},
                 "bad signal: noise amplitude \"0x1p-1\" is not a finite decimal number"},
        BadInput{"signal empty field",
                 {"--signal", "sine:"},
                 "bad signal: sine frequency \"\" is not a finite decimal number"},
        BadInput{"signal trailing junk",
                 {"--signal", "sine:440:0.5x"},
                 "bad signal: sine amplitude \"0.5x\" is not a finite decimal number"},
        BadInput{"signal decibels",
                 {"--signal", "sine:440:-infdB"},
                 "bad signal: sine amplitude \"-infdB\" is not a finite decimal number of dB"},
        BadInput{"signal seed",
                 {"--signal", "noise:0.1:7.5"},
                 "bad signal: noise seed \"7.5\" is not a whole number"},
        BadInput{"report folder missing",
                 {"IN/good.wav", "--report", "OUT/none/levels.csv", "--png", "OUT/meter.png"},
                 "cannot write"},
        BadInput{"picture folder missing",
                 {"IN/good.wav", "--report", "OUT/levels.csv", "--png", "OUT/none/meter.png"},
                 "cannot write"},
        BadInput{"report is a folder",
                 {"IN/good.wav", "--report", "OUT/", "--png", "OUT/meter.png", "--format", "csv"},
                 "is a folder"},
        BadInput{"box not json", {"IN/good.wav", "--box", "IN/broken.json"}, "not valid JSON"},
        BadInput{"box not an object", {"IN/good.wav", "--box", "IN/list.json"}, "JSON object"},
        BadInput{"box missing", {"IN/good.wav", "--box", "IN/no-such.json"}, "cannot read box"},
        BadInput{"box nested deep",
                 {"IN/good.wav", "--box", "IN/deep.json", "--png", "OUT/out.png"},
                 "nests arrays and objects deeper than 100 levels"},
        BadInput{"fifo as input", {"IN/fifo.wav"}, "is not a regular file"},
        BadInput{
            "report is the input",
            {"IN/good.wav", "--report", "IN/good.wav", "--format", "csv", "--png", "OUT/meter.png"},
            "is the same file as the audio file"},
        BadInput{"report links to the input",
                 {"IN/good.wav", "--report", "IN/link.csv", "--png", "OUT/meter.png"},
                 "is the same file as the audio file"},
        BadInput{"report is the picture",
                 {"IN/good.wav", "--report", "OUT/m.png", "--format", "csv", "--png", "OUT/m.png"},
                 "is the same file as --report"},
        BadInput{"summary is the report",
                 {"IN/good.wav", "--report", "OUT/a.csv", "--summary", "OUT/./a.csv", "--png",
                  "OUT/meter.png"},
                 "is the same file as --report"},
        BadInput{"summary is the box file",
                 {"IN/good.wav", "--box", "IN/box.json", "--summary", "IN/box.json", "--png",
                  "OUT/meter.png"},
                 "is the same file as --box"}),
    [](const testing::TestParamInfo<BadInput>& param) {
        // GoogleTest takes only letters, digits and underscores in these names: "value count"
        // becomes "value_count".
        std::string name = param.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

}  // namespace
}  // namespace zell::test
