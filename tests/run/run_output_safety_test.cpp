// Outputs never replace what they must not: a device stays a device, an
// input survives an output named after it, and a signal mid-run leaves no
// temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

extern char** environ;

namespace zell::test {
namespace {

double quiet(int) { return 0.1; }

bool is_character_device(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

TEST(RunOutputs, DevicesAreWrittenInPlace) {
    const std::string wav = scratch_path("dev.wav");
    ASSERT_TRUE(write_wav({wav, 48000, 4800, {quiet}}));
    const CommandResult to_null =
        run_minihost({"run", wav, "--report", "/dev/null", "--format", "csv", "--quiet"});
    EXPECT_EQ(to_null.exit_status, 0) << to_null.err;
    EXPECT_TRUE(is_character_device("/dev/null"));

    const CommandResult to_full =
        run_minihost({"run", wav, "--report", "/dev/full", "--format", "csv", "--quiet"});
    EXPECT_EQ(to_full.exit_status, 2);
    EXPECT_NE(to_full.err.find("cannot write '/dev/full'"), std::string::npos) << to_full.err;
    EXPECT_TRUE(is_character_device("/dev/full"));
}

TEST(RunOutputs, AnInputNamedAsAnOutputSurvives) {
    const std::string wav = scratch_path("keep.wav");
    ASSERT_TRUE(write_wav({wav, 48000, 4800, {quiet}}));
    const std::string before = read_file(wav);
    const CommandResult result = run_minihost({"run", wav, "--report", wav, "--format", "csv"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(read_file(wav), before);
}

// A long run is stopped by each signal once its temporaries exist.
TEST(RunOutputs, SignalsRemoveTemporaries) {
    const std::pair<int, int> cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
    for (const auto& [signal_number, status] : cases) {
        SCOPED_TRACE(signal_number);
        const std::string out = scratch_path("signalled" + std::to_string(signal_number));
        std::filesystem::create_directories(out);
        std::vector<std::string> words{MINIHOST_EXE, "run",          "--signal",   "noise",
                                       "--channels", "64",           "--duration", "3600",
                                       "--report",   out + "/r.csv", "--png",      out + "/m.png"};
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, MINIHOST_EXE, nullptr, nullptr, argv.data(), environ), 0);
        // Wait until both temporaries are there (no time limit: the run
        // takes far longer than making them).
        while (std::distance(std::filesystem::directory_iterator(out),
                             std::filesystem::directory_iterator{}) < 2) {
            usleep(1000);
        }
        ASSERT_EQ(kill(pid, signal_number), 0);
        int wait_status = 0;
        ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
        ASSERT_TRUE(WIFEXITED(wait_status));
        EXPECT_EQ(WEXITSTATUS(wait_status), status);
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
}

}  // namespace
}  // namespace zell::test
