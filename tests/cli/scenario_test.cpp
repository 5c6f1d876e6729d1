// Every scenario in tests/scenarios runs through "minihost script"; its
// standard output must equal the reviewed expectation beside it, line by
// line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "command_process.hpp"

namespace zell::test {
namespace {

namespace fs = std::filesystem;

const fs::path scenario_folder = fs::path(ZELL_TESTS_DIR) / "scenarios";
constexpr const char* expected_suffix = ".expected.jsonl";

bool is_expectation(const fs::path& path) {
    const std::string name = path.filename().string();
    // The name has to be longer than the suffix, so a file called just ".expected.jsonl" does not
    // count: there would be no scenario name left in front of it.
    return name.size() > std::string(expected_suffix).size() && name.ends_with(expected_suffix);
}

std::vector<fs::path> scenario_files() {
    std::vector<fs::path> files;
    // Iterating over a missing folder would throw while the tests are still being registered. An
    // empty list lets the run go on, and the ScenarioFolder test below reports it.
    if (!fs::is_directory(scenario_folder)) return files;
    for (const auto& entry : fs::directory_iterator(scenario_folder)) {
        const fs::path& path = entry.path();
        // An expectation ends in ".jsonl" as well, so the extension alone would run it as a
        // scenario.
        if (path.extension() == ".jsonl" && !is_expectation(path)) files.push_back(path);
    }
    // The directory iterator promises no order; sorting keeps the list of tests the same from run
    // to run.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path expectation_of(const fs::path& scenario) {
    // stem takes off the last extension only: fade.jsonl gives fade, and so fade.expected.jsonl.
    return scenario.parent_path() / (scenario.stem().string() + expected_suffix);
}

// Where the two outputs part, readably: each differing line with its number,
// expected above actual, at most `shown` of them.
std::string line_diff(const std::vector<std::string>& expected,
                      const std::vector<std::string>& actual, size_t shown = 12) {
    std::ostringstream diff;
    size_t differences = 0;
    const size_t lines = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < lines; ++i) {
        // A null pointer marks a line that one side does not have, which keeps it apart from a
        // line that is present but empty.
        const std::string* want = i < expected.size() ? &expected[i] : nullptr;
        const std::string* got = i < actual.size() ? &actual[i] : nullptr;
        if (want != nullptr && got != nullptr && *want == *got) continue;
        // Goes on counting after the limit so that the totals are right: with 15 differences and
        // 12 shown, the text ends with "... and 3 more" and the sum of 15.
        if (++differences > shown) continue;
        diff << "line " << (i + 1) << ":\n"
             << "  expected: " << (want != nullptr ? *want : "(no line)") << '\n'
             << "  actual:   " << (got != nullptr ? *got : "(no line)") << '\n';
    }
    if (differences > shown) diff << "... and " << (differences - shown) << " more\n";
    diff << differences << " of " << lines << " lines differ (expected " << expected.size()
         << ", actual " << actual.size() << ")\n";
    return diff.str();
}

// A scenario file; its test is listed by the file's name, not its path.
struct ScenarioFile {
    fs::path path;
};

void PrintTo(const ScenarioFile& file, std::ostream* out) { *out << file.path.filename().string(); }

std::vector<ScenarioFile> scenarios() {
    std::vector<ScenarioFile> files;
    for (const fs::path& path : scenario_files()) {
        files.push_back({path});
    }
    return files;
}

class Scenario : public testing::TestWithParam<ScenarioFile> {};

TEST_P(Scenario, WritesItsExpectedOutput) {
    const fs::path& scenario = GetParam().path;
    const fs::path expectation = expectation_of(scenario);
    // Stops here, because read_file gives an empty text for a file it cannot open, and the failure
    // would then look like wrong output.
    ASSERT_TRUE(fs::exists(expectation)) << "no expectation beside " << scenario;

    const CommandResult result =
        run_minihost({"script", scenario.string(), "--module", ZELL_MODULE_PATH});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const auto expected = split_lines(read_file(expectation.string()));
    const auto actual = split_lines(result.out);
    // Compares inside EXPECT_TRUE so that a failure prints the short line_diff; EXPECT_EQ would
    // print the two vectors as well.
    EXPECT_TRUE(expected == actual) << scenario.filename().string() << " differs from "
                                    << expectation.filename().string() << ":\n"
                                    << line_diff(expected, actual);
}

std::string test_name(const testing::TestParamInfo<ScenarioFile>& info) {
    std::string name = info.param.path.stem().string();
    // GoogleTest allows letters, digits and underscores in a name, so fade-in becomes fade_in. Two
    // scenarios must therefore not differ in the replaced characters alone, or their tests would
    // get the same name.
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Scenario, testing::ValuesIn(scenarios()), test_name);

TEST(ScenarioFolder, EveryExpectationHasItsScenario) {
    // Without scenarios the parameterized suite above has no cases to fail, so the empty folder is
    // caught here. It also guards the iterator below, which throws on a missing folder.
    ASSERT_FALSE(scenario_files().empty()) << "no scenarios in " << scenario_folder;
    for (const auto& entry : fs::directory_iterator(scenario_folder)) {
        if (!is_expectation(entry.path())) continue;
        const std::string name = entry.path().filename().string();
        // Undoes expectation_of: fade.expected.jsonl has 19 characters, less 15 for the suffix
        // leaves fade, and so fade.jsonl. An expectation left behind when its scenario was renamed
        // or deleted is found this way.
        const fs::path scenario =
            scenario_folder /
            (name.substr(0, name.size() - std::string(expected_suffix).size()) + ".jsonl");
        EXPECT_TRUE(fs::exists(scenario)) << name << " has no scenario " << scenario.filename();
    }
}

}  // namespace
}  // namespace zell::test
