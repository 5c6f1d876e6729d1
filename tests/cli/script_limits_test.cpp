// Hostile script input: lines nested past the limit, times and frame counts
// past what milliseconds count exactly, buffers past the play bound, NUL
// bytes, and names that would break a message over lines. Each either stops
// the run on its line (exit status 2, one line on standard error) or is
// refused with an error event while the run goes on; none may crash, hang
// or run what it should not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_process.hpp"

namespace zell::test {
namespace {

const std::string new_box = R"({"do":"new","box":{}})";
const std::string new_reply = R"({"event":"new","ok":true})";
const std::string get_interval = R"({"do":"get","attr":"interval"})";
const std::string interval_reply = R"({"event":"attr","attr":"interval","value":[20]})";

CommandResult run_script(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) {
        script += line + "\n";
    }
    return run_minihost({"script", "-", "--module", ZELL_MODULE_PATH}, script);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A "set" whose value is `depth` arrays, one inside the other.
std::string set_nested_value(int depth) {
    return R"({"do":"set","attr":"interval","value":)" + repeated("[", depth) + "1" +
           repeated("]", depth) + "}";
}

// A "play" whose signal is `depth` decays, one inside the other, around a
// constant.
std::string play_nested_decays(int depth) {
    return R"({"do":"play","ms":10,"signal":)" +
           repeated(R"({"kind":"decay","db_per_s":1,"signal":)", depth) +
           R"({"kind":"constant","value":0.5})" + repeated("}", depth) + "}";
}

const std::string dsp_48k = R"({"do":"dsp","channels":1,"samplerate":48000,"vector":64})";
const std::string dsp_reply = R"({"event":"dsp","perform":true})";

struct StoppingLine {
    const char* what;
    std::string line;
    const char* message_part;
};

void PrintTo(const StoppingLine& line, std::ostream* out) { *out << line.what; }

class ScriptLimitStops : public testing::TestWithParam<StoppingLine> {};

// The line is line 2 and a line follows it that must not run.
TEST_P(ScriptLimitStops, TheRunOnItsLineWithOneLineOfError) {
    const StoppingLine& bad = GetParam();
    const CommandResult result = run_script({new_box, bad.line, get_interval});
    EXPECT_EQ(result.exit_status, 2) << result.err;
    const auto err = split_lines(result.err);
    ASSERT_EQ(err.size(), 1u) << result.err;
    EXPECT_NE(err[0].find("line 2"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(bad.message_part), std::string::npos) << err[0];
    EXPECT_LT(err[0].size(), 400u) << "the message echoes the whole line";
    EXPECT_EQ(split_lines(result.out), std::vector<std::string>{new_reply});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLimitStops,
    testing::Values(
        StoppingLine{"set_value_50000_arrays_deep", set_nested_value(50000), "100 levels"},
        StoppingLine{"set_value_reaching_101_levels", set_nested_value(100), "100 levels"},
        StoppingLine{"play_of_30000_nested_decays", play_nested_decays(30000), "100 levels"},
        StoppingLine{"nul_then_more_text", std::string(R"({"do":"rect"})") + '\0' + " {{{",
                     "control character (0x00)"},
        StoppingLine{"nul_at_the_start", std::string(1, '\0') + R"({"do":"rect"})", "at byte 1"},
        StoppingLine{"escape_character_between_fields",
                     std::string(R"({"do":"rect",)") + '\x1b' + R"("view":"patching"})",
                     "control character (0x1B)"},
        StoppingLine{"command_name_with_a_line_end", R"({"do":"da\nnce"})",
                     R"(unknown command "da\nnce")"},
        StoppingLine{"long_command_name_cut_short", R"({"do":")" + std::string(5000, 'x') + R"("})",
                     "xxx\"..."},
        StoppingLine{"box_key_with_a_line_end", R"({"do":"new","box":{"a\nb":{"x":1}}})",
                     R"(key "a\nb")"}),
    [](const testing::TestParamInfo<StoppingLine>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(ScriptLimits, NestingUpToTheLimitIsReadAndJudgedByTheCommand) {
    // 99 arrays inside the command object: 100 levels, read as JSON; the
    // value is then no list of atoms, which stops the run as a bad field.
    const CommandResult result = run_script({new_box, set_nested_value(99), get_interval});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("field \"value\""), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("levels"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("[...]"), std::string::npos) << result.err;
}

TEST(ScriptLimits, TabsAndACarriageReturnAreStillSpaceBetweenFields) {
    const CommandResult result =
        run_script({new_box, "{\"do\":\t\"get\",\r\"attr\":\"interval\"}"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(split_lines(result.out), (std::vector<std::string>{new_reply, interval_reply}));
}

struct RefusedLine {
    const char* what;
    std::vector<std::string> set_up;  // lines before it, none refused
    std::string line;
    const char* message_part;
};

bool is_error_event(const std::string& line) {
    return line.rfind(R"({"event":"error","message":)", 0) == 0;
}

void PrintTo(const RefusedLine& line, std::ostream* out) { *out << line.what; }

class ScriptLimitRefuses : public testing::TestWithParam<RefusedLine> {};

// The refused line writes one error event, which says why; the run goes on
// to the line after it.
TEST_P(ScriptLimitRefuses, WithAnErrorEventAndGoesOn) {
    const RefusedLine& bad = GetParam();
    std::vector<std::string> lines = bad.set_up;
    lines.push_back(bad.line);
    lines.push_back(get_interval);
    const CommandResult result = run_script(lines);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> errors;
    for (const std::string& line : split_lines(result.out)) {
        if (is_error_event(line)) {
            errors.push_back(line);
        }
    }
    ASSERT_EQ(errors.size(), 1u) << result.out;
    EXPECT_NE(errors[0].find(bad.message_part), std::string::npos) << errors[0];
    EXPECT_EQ(split_lines(result.out).back(), interval_reply);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLimitRefuses,
    testing::Values(
        RefusedLine{
            "advance_past_2_53_ms", {new_box}, R"({"do":"advance","ms":9007199254740994})", "2^53"},
        RefusedLine{"advance_of_2_58_ms",
                    {new_box},
                    R"({"do":"advance","ms":2.8823037615171174e17})",
                    "2^53"},
        RefusedLine{"advance_that_ends_past_2_53_ms",
                    {new_box, R"({"do":"advance","ms":9007199254740000})"},
                    R"({"do":"advance","ms":1000})",
                    "2^53"},
        RefusedLine{"play_of_1e308_ms",
                    {new_box, dsp_48k},
                    R"({"do":"play","ms":1e308,"signal":{"kind":"silence"}})",
                    "2^53"},
        RefusedLine{"play_more_frames_than_counted",
                    {new_box, R"({"do":"dsp","channels":1,"samplerate":1e300,"vector":64})"},
                    R"({"do":"play","ms":1,"signal":{"kind":"silence"}})",
                    "frames"},
        RefusedLine{
            "sequence_part_of_1e19_ms",
            {new_box, dsp_48k},
            R"({"do":"play","ms":10,"signal":{"kind":"sequence","parts":[{"ms":1e19,"signal":{"kind":"silence"}}]}})",
            "more frames"},
        RefusedLine{"signal_of_33_nested_elements",
                    {new_box, dsp_48k},
                    play_nested_decays(32),
                    "deeper than 32"},
        RefusedLine{
            "play_buffers_past_1_gib",
            {new_box, R"({"do":"dsp","channels":100000,"samplerate":48000,"vector":65536})"},
            R"({"do":"play","ms":10,"signal":{"kind":"silence"}})",
            "at most 1 GiB"},
        RefusedLine{"unknown_signal_kind_with_a_line_end",
                    {new_box, dsp_48k},
                    R"({"do":"play","ms":10,"signal":{"kind":"sq\nuare"}})",
                    R"(unknown kind \"sq\\nuare\")"}),
    [](const testing::TestParamInfo<RefusedLine>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(ScriptLimits, TimesUpTo2To53MsAreTakenExactly) {
    // Without a box there is no tick to run: the time moves at once.
    const CommandResult result =
        run_script({R"({"do":"advance","ms":9007199254740991})", new_box,
                    R"({"do":"advance","ms":1})", R"({"do":"advance","ms":1})", get_interval});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto out = split_lines(result.out);
    ASSERT_EQ(out.size(), 3u) << result.out;
    EXPECT_EQ(out[0], new_reply);
    EXPECT_TRUE(is_error_event(out[1])) << out[1];
    EXPECT_EQ(out[2], interval_reply);
}

TEST(ScriptLimits, APlayOfNoVectorNeedsNoBufferHoweverWideTheChain) {
    // 100,000 channels of 65,536 samples would be 52 GB of input buffers;
    // a play of 0 ms plays no vector and needs none.
    const CommandResult result =
        run_script({new_box, R"({"do":"dsp","channels":100000,"samplerate":48000,"vector":65536})",
                    R"({"do":"play","ms":0,"signal":{"kind":"silence"}})", get_interval});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(split_lines(result.out),
              (std::vector<std::string>{new_reply, R"({"t":0.0,"event":"redraw","from":"box"})",
                                        dsp_reply, interval_reply}));
}

TEST(ScriptLimits, ASignalNestedToTheLimitPlays) {
    const CommandResult result =
        run_script({new_box, dsp_48k, play_nested_decays(31), R"({"do":"get","attr":"interval"})"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    for (const std::string& line : split_lines(result.out)) {
        EXPECT_FALSE(is_error_event(line)) << line;
    }
    EXPECT_EQ(split_lines(result.out).back(), interval_reply);
}

}  // namespace
}  // namespace zell::test
