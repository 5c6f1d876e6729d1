// The minihost command's front door and "minihost inspect": what a user sees
// for good and for bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_process.hpp"

namespace zell::test {
namespace {

TEST(CommandLine, HelpNamesTheThreeCommands) {
    const CommandResult result = run_minihost({"--help"});
    EXPECT_EQ(result.exit_status, 0);
    for (const char* command : {"run", "script", "inspect"}) {
        // The padding ties the match to an entry of the command list: two spaces before the name
        // and one after. A name inside "usage: minihost run", with a single space before it, does
        // not count.
        EXPECT_NE(result.out.find(std::string("  ") + command + " "), std::string::npos)
            << command << " missing from:\n"
            << result.out;
    }
}

TEST(CommandLine, AnUnknownCommandIsOneLineAndStatus2) {
    const CommandResult result = run_minihost({"meter"});
    EXPECT_EQ(result.exit_status, 2);
    const auto lines = split_lines(result.err);
    // Stops on any other count, because the next line indexes lines[0]. The line end that closes
    // the message adds no line of its own, so one terminated line counts as 1.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_NE(lines[0].find("\"meter\""), std::string::npos) << lines[0];
    // A refusal leaves standard output empty, so a program reading that stream does not take an
    // error for data.
    EXPECT_EQ(result.out, "");
}

TEST(CommandLine, NoCommandShowsTheUsageAndStatus2) {
    const CommandResult result = run_minihost({});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("usage: minihost"), std::string::npos) << result.err;
}

TEST(CommandLine, EachCommandHasItsOwnHelpListingItsOptions) {
    struct Help {
        const char* command;
        std::vector<std::string> options;
    };
    // Each entry pairs a command with options its help has to mention. An option found in the help
    // but absent here does not fail the test, so a new option has to be added by hand.
    for (const Help& help :
         {Help{"script", {"--module"}}, Help{"inspect", {"--module", "--resource"}},
          Help{"run",
               {"--signal", "--duration", "--rate", "--channels", "--attr", "--box", "--vector",
                "--report", "--format", "--png", "--every", "--module"}}}) {
        const CommandResult result = run_minihost({help.command, "--help"});
        EXPECT_EQ(result.exit_status, 0) << help.command;
        // With start 0, rfind can match at position 0 and nowhere else, so this asks whether the
        // text begins with the usage line. A later match gives npos and fails.
        EXPECT_EQ(result.out.rfind(std::string("usage: minihost ") + help.command, 0), 0u)
            << result.out;
        for (const auto& option : help.options) {
            EXPECT_NE(result.out.find(option), std::string::npos)
                << help.command << " --help does not list " << option;
        }
    }
}

struct BadModule {
    const char* what;
    std::string path;
    const char* message_part;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadModule.
void PrintTo(const BadModule& bad, std::ostream* out) { *out << bad.what; }

class InspectRefuses : public testing::TestWithParam<BadModule> {
protected:
    // Runs once, before the first case of the suite. The parameters carry just a path, so the file
    // itself has to exist before a child tries to load it; otherwise not_a_module would repeat
    // missing_file.
    static void SetUpTestSuite() {
        write_file(scratch_path("not-a-module.so"), "{\"do\":\"new\"}\n");
    }
};

// The same refusal whether the class or only the raw resource is asked for.
TEST_P(InspectRefuses, WithOneLineNamingTheProblem) {
    const BadModule& bad = GetParam();
    for (const bool raw : {false, true}) {
        std::vector<std::string> arguments{"inspect", "--module", bad.path};
        if (raw) arguments.push_back("--resource");
        const CommandResult result = run_minihost(arguments);
        EXPECT_EQ(result.exit_status, 2) << (raw ? "with --resource" : "");
        const auto lines = split_lines(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_NE(lines[0].find(bad.message_part), std::string::npos) << lines[0];
        EXPECT_EQ(result.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, InspectRefuses,
    testing::Values(BadModule{"missing_file", scratch_path("nowhere.so"), "nowhere.so"},
                    BadModule{"not_a_module", scratch_path("not-a-module.so"), "not-a-module.so"},
                    BadModule{"no_ext_main", NO_EXT_MAIN_MODULE, "ext_main"}),
    [](const testing::TestParamInfo<BadModule>& case_info) {
        // GoogleTest takes letters, digits and underscores in a case name and wants each name
        // once, hence the spelling of the what texts.
        return std::string(case_info.param.what);
    });

TEST(Inspect, ShowsTheClassAsTheExpectationSays) {
    const CommandResult result = run_minihost({"inspect", "--module", ZELL_MODULE_PATH});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string expected =
        read_file(std::string(ZELL_TESTS_DIR) + "/cli/inspect.expected.txt");
    const auto want = split_lines(expected);
    const auto got = split_lines(result.out);
    // Runs to the longer of the two, so a missing or an extra line shows up as well: with 3 lines
    // wanted and 2 written, i = 2 compares the third with "(no line)".
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "(no line)";
        const std::string g = i < got.size() ? got[i] : "(no line)";
        EXPECT_EQ(w, g) << "line " << (i + 1);
        // One inserted line shifts all that follow, so the first difference is the one worth
        // reading.
        if (w != g) break;
    }
}

TEST(Inspect, ByDefaultLoadsTheModuleTheBuildMade) {
    const CommandResult with_default = run_minihost({"inspect"});
    const CommandResult with_path = run_minihost({"inspect", "--module", ZELL_MODULE_PATH});
    EXPECT_EQ(with_default.exit_status, 0) << with_default.err;
    EXPECT_EQ(with_default.out, with_path.out);
}

// Byte for byte: CR LF line ends, no translation, nothing before or after.
TEST(Inspect, ResourceWritesExactlyTheResourceBytes) {
    const CommandResult result =
        run_minihost({"inspect", "--module", ZELL_MODULE_PATH, "--resource"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Compared as one string, because split_lines would drop the last line end and hide whether it
    // was written.
    EXPECT_EQ(result.out, "{\r\n  \"xeltfactoryexternal\" : \"yes\"\r\n}\r\n");
}

TEST(Inspect, AnUnknownOptionIsRefusedWithTheUsage) {
    const CommandResult result = run_minihost({"inspect", "--raw"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("--raw"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: minihost inspect"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace zell::test
