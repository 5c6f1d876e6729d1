// `minihost run -` meters standard input, from a pipe or a redirected
// file, and `--png -` writes the picture to standard output.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

double level(int) { return 0.5; }

struct Piped {
    int status = -1;
    std::string out;
};

// `sh -c "cat INPUT | minihost ARGS"`: standard input is a real pipe.
Piped through_pipe(const std::string& input, const std::string& args) {
    const std::string command =
        "cat '" + input + "' | '" + std::string(MINIHOST_EXE) + "' " + args + " 2>/dev/null";
    Piped piped;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return piped;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        piped.out.append(buffer, got);
    }
    const int status = pclose(pipe);
    piped.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return piped;
}

TEST(RunStandardInput, MetersWhatComesThroughAPipe) {
    struct Case {
        const char* name;
        int format;
    };
    const Case cases[] = {{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                          {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                          {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch_path(c.name);
        ASSERT_TRUE(write_wav({path, 48000, 4800, {level, level}, c.format}));
        const Piped piped = through_pipe(path, "run - --quiet --tail 0 --report - --format csv");
        ASSERT_EQ(piped.status, 0);
        const auto lines = split_lines(piped.out);
        ASSERT_EQ(lines.size(), 4u) << piped.out;  // note, header, one report per channel
        EXPECT_EQ(lines[2].rfind("0,0,-6.0205999", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3].rfind("0,1,-6.0205999", 0), 0u) << lines[3];

        // A redirected file is standard input too.
        const CommandResult redirected =
            run_minihost({"run", "-", "--quiet", "--tail", "0", "--report", "-"}, read_file(path));
        ASSERT_EQ(redirected.exit_status, 0) << redirected.err;
        EXPECT_EQ(redirected.out, piped.out);
    }
}

// A stream that does not say how long it is (a FLAC whose header leaves
// the length 0, as a writer to a pipe leaves it) makes a page too, one
// whose sound is not kept.
TEST(RunStandardInput, AStreamOfUnknownLengthMakesASilentPage) {
    const std::string path = scratch_path("unsized.flac");
    ASSERT_TRUE(write_wav({path, 48000, 4800, {level, level}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}));
    std::string bytes = read_file(path);
    // STREAMINFO follows "fLaC" and its 4-byte block header; the 36-bit
    // sample count ends it at bytes 13.5 to 17 of the block.
    ASSERT_GE(bytes.size(), 26u);
    bytes[8 + 13] = static_cast<char>(bytes[8 + 13] & 0xF0);
    for (size_t i = 8 + 14; i < 8 + 18; ++i) {
        bytes[i] = 0;
    }
    const std::string unsized = scratch_path("unsized-length.flac");
    write_file(unsized, bytes);
    const std::string page = scratch_path("unsized.html");
    const Piped piped = through_pipe(unsized, "run - --quiet --html '" + page + "'");
    ASSERT_EQ(piped.status, 0);
    const std::string written = read_file(page);
    EXPECT_NE(written.find("\"kind\":\"none\""), std::string::npos);
    EXPECT_NE(written.find("not known in advance"), std::string::npos);
}

TEST(RunStandardInput, PictureGoesToStandardOutput) {
    const std::string path = scratch_path("picture.flac");
    ASSERT_TRUE(write_wav({path, 48000, 4800, {level}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}));
    const Piped piped = through_pipe(path, "run - --png -");
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Standard output open for reading only takes no bytes: the picture's own
// write fails, says so, and the run fails rather than reporting success.
TEST(RunStandardInput, PictureToAnUnwritableStandardOutputFails) {
    const std::string err = scratch_path("unwritable.err");
    const std::string command =
        "'" + std::string(MINIHOST_EXE) +
        "' run --signal sine:440 --duration 1 --png - --quiet 1</dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(err),
              "minihost run: cannot draw the picture: error while writing to output stream\n");
}

TEST(RunStandardInput, RefusesWhatItCannotRead) {
    const std::string path = scratch_path("words.txt");
    write_file(path, "no audio here, only words\n");
    const CommandResult result = run_minihost({"run", "-"}, "no audio here, only words\n");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("cannot read audio from standard input"), std::string::npos)
        << result.err;
    EXPECT_EQ(through_pipe(path, "run -").status, 2);
}

}  // namespace
}  // namespace zell::test
