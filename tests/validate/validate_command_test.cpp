// `minihost validate` as a user runs it: the table, and the exit status that
// says whether every check passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_process.hpp"

namespace {

using zell::test::run_minihost;
using zell::test::split_lines;

// The row of a check: its name, then "pass" or "FAIL", then the detail.
std::string row_of(const std::string& out, const std::string& check) {
    for (const std::string& line : split_lines(out)) {
        if (line.rfind(check + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

bool row_passed(const std::string& row) { return row.find(" pass ") != std::string::npos; }
bool row_failed(const std::string& row) { return row.find(" FAIL ") != std::string::npos; }

const char* const all_checks[] = {
    "load",
    "repeated loads",
    "instances",
    "odd set-ups",
    "adversarial samples",
    "attribute values",
    "resize",
    "free",
    "threads",
    "allocation failures",
    "timing",
    "saved empty values",
};

TEST(Validate, HelpNamesTheChecksAndTheOptions) {
    const auto result = run_minihost({"validate", "--help"});
    EXPECT_EQ(result.exit_status, 0);
    for (const char* word : {"usage: minihost validate [MODULE]", "--class", "--watchdog", "4097",
                             "allocation", "exit status"}) {
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
    }
}

TEST(Validate, BadArgumentsStopWithStatusTwo) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"validate", "--bogus"},
                                                 {"validate", "a", "b"},
                                                 {"validate", "--watchdog", "0"},
                                                 {"validate", "--class"}}) {
        const auto result = run_minihost(args);
        EXPECT_EQ(result.exit_status, 2) << args.back();
        EXPECT_NE(result.err.find("minihost validate: "), std::string::npos) << args.back();
    }
}

TEST(Validate, AFileThatIsNoModuleFailsTheLoad) {
    const auto result = run_minihost({"validate", ZELL_TESTS_DIR "/cli/no_ext_main.c"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(row_failed(row_of(result.out, "load"))) << result.out;
}

// Each broken rule fails its own check, and only that one fails.
TEST(Validate, AFaultyClassFailsTheCheckOfTheRuleItBreaks) {
    struct Case {
        const char* class_name;
        const char* failing_check;
        const char* detail;
        const char* passing_check;  // a rule it keeps
    };
    for (const Case& c :
         {Case{"zell_test.leaky", "instances", "blocks of host memory not freed", "odd set-ups"},
          Case{"zell_test.outside", "odd set-ups", "outside the box", "instances"},
          // Its clock sends nothing, so only the host's cut-short ticks can tell.
          Case{"zell_test.storm", "odd set-ups", "unbounded ticks", "instances"},
          Case{"zell_test.clinging", "free", "a clock not freed with its box", "instances"}}) {
        const auto result =
            run_minihost({"validate", FAULTY_MODULE, "--class", c.class_name, "--watchdog", "60"});
        EXPECT_EQ(result.exit_status, 1) << c.class_name;
        const std::string failing = row_of(result.out, c.failing_check);
        EXPECT_TRUE(row_failed(failing)) << c.class_name << "\n" << result.out;
        EXPECT_NE(failing.find(c.detail), std::string::npos) << failing;
        EXPECT_TRUE(row_passed(row_of(result.out, "load"))) << result.out;
        EXPECT_TRUE(row_passed(row_of(result.out, c.passing_check))) << result.out;
    }
}

// A check that never returns is written as failed when the watchdog fires,
// and the run ends there with status 1. The watchdog leaves the sound
// checks before it time to finish on a crowded machine under the
// sanitizers, where 2,000 instances can take longer than a second.
TEST(Validate, ACheckThatHangsFailsWhenTheWatchdogFires) {
    const auto result =
        run_minihost({"validate", FAULTY_MODULE, "--class", "zell_test.stuck", "--watchdog", "10"});
    EXPECT_EQ(result.exit_status, 1);
    const std::string hung = row_of(result.out, "odd set-ups");
    EXPECT_TRUE(row_failed(hung)) << result.out;
    EXPECT_NE(hung.find("did not finish within 10 s"), std::string::npos) << hung;
    EXPECT_TRUE(row_passed(row_of(result.out, "instances"))) << result.out;
    EXPECT_EQ(row_of(result.out, "timing"), "") << "the run went on past the hang";
}

// A check in which the class crashes the process still gets its failed
// row, and the run ends there with status 1.
TEST(Validate, ACheckThatCrashesGetsItsFailedRow) {
    const auto result = run_minihost(
        {"validate", FAULTY_MODULE, "--class", "zell_test.crashing", "--watchdog", "60"});
    EXPECT_EQ(result.exit_status, 1);
    const std::string crashed = row_of(result.out, "odd set-ups");
    EXPECT_TRUE(row_failed(crashed)) << result.out;
    EXPECT_NE(crashed.find("crashed (signal"), std::string::npos) << crashed;
    EXPECT_TRUE(row_passed(row_of(result.out, "instances"))) << result.out;
    EXPECT_EQ(row_of(result.out, "timing"), "") << "the run went on past the crash";
}

TEST(Validate, OurModulePassesEveryCheck) {
    const auto result = run_minihost({"validate", ZELL_MODULE_PATH});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    for (const char* check : all_checks) {
        EXPECT_TRUE(row_passed(row_of(result.out, check))) << check << "\n" << result.out;
    }
    EXPECT_NE(result.out.find(" 0 failed"), std::string::npos) << result.out;
}

}  // namespace
