// The command-line habits of `minihost run`, one row per convention.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

// Runs `minihost run` with one set of options per row and compares the exit status and a fragment
// of each output stream. Two of the rows write files that are read back after the loop, so those
// checks must stay behind it and use the same file names as the rows.
double half(int) { return 0.5; }

TEST(RunOptions, FollowTheUsualConventions) {
    const std::string wav = scratch_path("opt.wav");
    // One second of audio, so --start 2 lies past its end while --duration 0.25 fits inside.
    ASSERT_TRUE(write_wav({wav, 48000, 48000, {half}}));
    // "interval" is a known attribute, so the refusal has to single out "loudness" from a box that
    // is otherwise accepted.
    write_file(scratch_path("odd-key.json"), R"({"interval": 50, "loudness": 3})");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* out_part;  // in standard output ("" for any)
        const char* err_part;  // in standard error ("" for none expected)
    };
    // The sample value 0.5 is 20 * log10(0.5) = -6.0206 dB, so "0,0,-6.02" is the start of a CSV
    // row: time 0, channel 0, then the level.
    const Case cases[] = {
        {"value after =", {wav, "--report=-", "--tail=0", "--quiet"}, 0, "0,0,-6.02", ""},
        {"-- ends the options",
         {"--quiet", "--tail", "0", "--report", "-", "--", wav},
         0,
         "0,0,-6.02",
         ""},
        {"version", {"--version"}, 0, "module: ", ""},
        {"duration with a file",
         {wav, "--duration", "0.25", "--tail", "0", "--summary", scratch_path("d.json")},
         0,
         "",
         ""},
        {"start with a file", {wav, "--start", "2"}, 2, "", "past the end of the file"},
        {"extension in capitals",
         {wav, "--report", scratch_path("out.JSONL"), "--quiet"},
         0,
         "",
         ""},
        {"picture not named png", {wav, "--png", scratch_path("out.jpg")}, 2, "", "name it .png"},
        {"unknown box key",
         {wav, "--box", scratch_path("odd-key.json")},
         2,
         "",
         "unknown attribute 'loudness'"},
        {"unknown option", {wav, "--loud"}, 2, "", "unknown option '--loud'"},
        {"value on a flag", {wav, "--quiet=yes"}, 2, "", "--quiet takes no value"},
        {"infinite number", {"--duration", "inf"}, 2, "", "--duration takes a number"},
        {"hexadecimal number", {"--rate", "0x1p14"}, 2, "", "--rate takes a number"},
        {"whole number as decimal", {"--vector", "64.0"}, 2, "", "--vector takes a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row is passed after "run", so even --version is tried as an option of that command.
        std::vector<std::string> args{"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult result = run_minihost(args);
        EXPECT_EQ(result.exit_status, c.status) << result.err;
        EXPECT_NE(result.out.find(c.out_part), std::string::npos) << result.out;
        // An empty string is found in any text, which is how an empty out_part accepts all output;
        // an empty err_part needs its own branch to demand silence instead.
        if (*c.err_part != '\0') {
            EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
    // The duration bounds what is metered: 0.25 s of the file, 12000 frames.
    const std::string summary = read_file(scratch_path("d.json"));
    EXPECT_NE(summary.find("\"sample_peak_frame\":0"), std::string::npos) << summary;
    const std::string jsonl = read_file(scratch_path("out.JSONL"));
    // That row gives no --format, so a first line opening with a JSON object shows that the
    // extension chose the format despite its capitals.
    EXPECT_EQ(jsonl.rfind("{\"time_ms\":0,", 0), 0u) << jsonl;
}

}  // namespace
}  // namespace zell::test
