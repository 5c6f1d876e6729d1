// Lines that stop a script run: exit status 2, a message on standard error
// naming the line, and nothing from the lines after it.
#include <gtest/gtest.h>

#include <string>

#include "command_process.hpp"

namespace zell::test {
namespace {

// The line end stands in an ordinary literal of its own, since a raw string would keep \n as two
// characters.
const std::string good_new = R"({"do":"new","box":{}})"
                             "\n";
// Has no line end, because it is compared with lines that split_lines has already cut.
const std::string new_reply = R"({"event":"new","ok":true})";

// The line is given without its line end, which the test adds. The what text becomes the name of
// the case, so it has to be unique and made of letters, digits and underscores.
struct BadLine {
    const char* what;
    std::string line;
    const char* message_part;  // part of the message that says why
};

void PrintTo(const BadLine& bad, std::ostream* out) { *out << bad.what; }

class ScriptStopsAt : public testing::TestWithParam<BadLine> {};

// The bad line is line 2, after a "new" that succeeds, and a valid line
// follows it that must not run.
TEST_P(ScriptStopsAt, TheMalformedLine) {
    const BadLine& bad = GetParam();
    // The third line would print an "attr" event if it ran, so running on past the bad line cannot
    // go unnoticed.
    const std::string script =
        good_new + bad.line + "\n" + R"({"do":"get","attr":"interval"})" + "\n";
    // The "-" stands for standard input, which run_minihost fills from the script text.
    const CommandResult result =
        run_minihost({"script", "-", "--module", ZELL_MODULE_PATH}, script);

    EXPECT_EQ(result.exit_status, 2);
    const auto err = split_lines(result.err);
    // One line has to hold both the line number and the reason, so the two searches below look at
    // the same string.
    ASSERT_EQ(err.size(), 1u) << result.err;
    EXPECT_NE(err[0].find("line 2"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(bad.message_part), std::string::npos) << err[0];
    EXPECT_EQ(split_lines(result.out), std::vector<std::string>{new_reply});
}

// Three kinds of fault are covered: text that is no JSON object, a required field that is missing,
// and a field of the wrong type or shape. An empty line is refused, not skipped. The number 1e400
// is well-formed JSON but larger than a double can hold, so its line is refused like one that does
// not parse. Where the expected part is just a quoted field name, the rest of the wording is free
// to change.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptStopsAt,
    testing::Values(
        BadLine{"not_json", "this is not json", "not a JSON object"},
        BadLine{"truncated_object", R"({"do":"get","attr":)", "not a JSON object"},
        BadLine{"array", R"(["do","new"])", "not a JSON object"},
        BadLine{"number", "42", "not a JSON object"},
        BadLine{"number_no_double_holds", R"({"do":"set","attr":"interval","value":[1e400]})",
                "not a JSON object"},
        BadLine{"empty_line", "", "not a JSON object"},
        BadLine{"no_command", R"({"attr":"interval"})", "\"do\""},
        BadLine{"command_not_a_string", R"({"do":7})", "\"do\""},
        BadLine{"unknown_command", R"({"do":"dance"})", "unknown command \"dance\""},
        BadLine{"set_without_attr", R"({"do":"set","value":[1]})", "\"attr\" is missing"},
        BadLine{"set_without_value", R"({"do":"set","attr":"interval"})", "\"value\" is missing"},
        BadLine{"set_value_object", R"({"do":"set","attr":"interval","value":{"a":1}})",
                "\"value\""},
        BadLine{"get_without_attr", R"({"do":"get"})", "\"attr\" is missing"},
        BadLine{"msg_without_name", R"({"do":"msg","args":[1]})", "\"name\" is missing"},
        BadLine{"dsp_without_vector", R"({"do":"dsp","channels":1,"samplerate":48000})",
                "\"vector\" is missing"},
        BadLine{"dsp_fractional_channels",
                R"({"do":"dsp","channels":1.5,"samplerate":48000,"vector":64})",
                "\"channels\" must be an integer"},
        BadLine{"audio_without_on", R"({"do":"audio"})", "\"on\" is missing"},
        BadLine{"perform_without_vectors", R"({"do":"perform"})", "\"vectors\" is missing"},
        BadLine{"perform_uneven_vectors", R"({"do":"perform","vectors":[[0.5,0.5],[0.5]]})",
                "different lengths"},
        BadLine{"perform_symbol_sample", R"({"do":"perform","vectors":[[0.5,"loud"]]})",
                "not a number"},
        BadLine{"advance_without_ms", R"({"do":"advance"})", "\"ms\" is missing"},
        BadLine{"advance_text_ms", R"({"do":"advance","ms":"soon"})", "\"ms\" must be a number"},
        BadLine{"play_without_signal", R"({"do":"play","ms":10})", "\"signal\" is missing"},
        BadLine{"play_signal_without_kind", R"({"do":"play","ms":10,"signal":{"freq":440}})",
                "\"signal\""},
        BadLine{"play_signal_list_of_numbers", R"({"do":"play","ms":10,"signal":[1,2]})",
                "\"signal\""},
        BadLine{"dsp_text_samplerate",
                R"({"do":"dsp","channels":1,"samplerate":"fast","vector":64})",
                "\"samplerate\" must be a number"},
        BadLine{"paint_png_not_a_path", R"({"do":"paint","png":5})", "\"png\""},
        BadLine{"resize_without_size", R"({"do":"resize"})", "\"size\" is missing"},
        BadLine{"msg_args_object", R"({"do":"msg","name":"float","args":{"x":1}})", "\"args\""},
        BadLine{"get_attr_number", R"({"do":"get","attr":3})", "\"attr\" must be a string"},
        BadLine{"dsp_connected_not_bool",
                R"({"do":"dsp","channels":1,"samplerate":48000,"vector":64,"connected":1})",
                "\"connected\""},
        BadLine{"dsp_without_channels", R"({"do":"dsp","samplerate":48000,"vector":64})",
                "\"channels\" is missing"},
        BadLine{"audio_on_not_bool", R"({"do":"audio","on":"off"})", "\"on\""},
        BadLine{"perform_vectors_not_arrays", R"({"do":"perform","vectors":[0.5,0.5]})",
                "\"vectors\""},
        BadLine{"play_without_ms", R"({"do":"play","signal":{"kind":"silence"}})",
                "\"ms\" is missing"},
        BadLine{"assist_kind_fraction", R"({"do":"assist","kind":1.5,"index":0})",
                "\"kind\" must be an integer"},
        BadLine{"assist_without_kind", R"({"do":"assist","index":0})", "\"kind\" is missing"},
        BadLine{"view_not_a_string", R"({"do":"paint","view":1})", "\"view\""},
        BadLine{"resize_size_text", R"({"do":"resize","size":["wide","tall"]})", "\"size\""},
        BadLine{"new_box_value_object", R"({"do":"new","box":{"interval":{"x":1}}})",
                "\"interval\""},
        BadLine{"new_box_value_bool", R"({"do":"new","box":{"active":true}})", "\"active\""},
        BadLine{"resize_three_numbers", R"({"do":"resize","size":[10,20,30]})", "\"size\""},
        BadLine{"unknown_view", R"({"do":"rect","view":"sideways"})", "\"view\""},
        BadLine{"assist_without_index", R"({"do":"assist","kind":1})", "\"index\" is missing"},
        BadLine{"new_box_not_object", R"({"do":"new","box":[1,2]})", "\"box\""},
        BadLine{"new_defaults_not_bool", R"({"do":"new","defaults":"no"})", "\"defaults\""}),
    [](const testing::TestParamInfo<BadLine>& case_info) {
        return std::string(case_info.param.what);
    });

// A plain test that shares its suite name with the fixture above but does not use it. The two do
// not clash, because the parameterized cases are listed under the prefix Lines/.
TEST(ScriptStopsAt, TheLineNumberCountedFromTheFirstLine) {
    const std::string script = good_new + R"({"do":"advance","ms":5})" + "\n" +
                               R"({"do":"advance","ms":5})" + "\n" + R"({"do":"fly"})" + "\n";
    const CommandResult result =
        run_minihost({"script", "-", "--module", ZELL_MODULE_PATH}, script);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("line 4:"), std::string::npos) << result.err;
}

TEST(ScriptArguments, AScriptFileThatCannotBeReadStopsWithStatus2) {
    // The scratch folder exists but nothing writes missing.jsonl into it, so the script file is
    // the only thing wrong with this call.
    const CommandResult result =
        run_minihost({"script", scratch_path("missing.jsonl"), "--module", ZELL_MODULE_PATH});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(split_lines(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(ScriptArguments, AModuleThatDoesNotLoadStopsWithStatus2) {
    // The script is a valid one, so the module is the only cause of failure, and the empty output
    // below shows that no "new" was answered.
    const CommandResult result =
        run_minihost({"script", "-", "--module", scratch_path("no-such-module.so")}, good_new);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(split_lines(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(ScriptArguments, AnUnknownOptionStopsWithStatus2) {
    const CommandResult result = run_minihost({"script", "--fast"});
    EXPECT_EQ(result.exit_status, 2);
    // The wording of the refusal is left open; it only has to repeat the option, so that the user
    // sees which one was meant.
    EXPECT_NE(result.err.find("--fast"), std::string::npos) << result.err;
}

TEST(ScriptArguments, ReadsAFileNamedOnTheCommandLine) {
    const std::string path = scratch_path("two-lines.jsonl");
    write_file(path, good_new + R"({"do":"get","attr":"interval"})" + "\n");
    const CommandResult result = run_minihost({"script", path, "--module", ZELL_MODULE_PATH});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The box was created without an interval, so 20 is the value it has when none is given. The
    // second parentheses keep the commas between the braces from being read as separators of macro
    // arguments.
    EXPECT_EQ(split_lines(result.out),
              (std::vector<std::string>{new_reply,
                                        R"({"event":"attr","attr":"interval","value":[20]})"}));
}

TEST(ScriptPaint, WritesThePictureAsPng) {
    const std::string png = scratch_path("meter.png");
    // The path goes into the JSON text as it is, which works as long as it holds no quote,
    // backslash or control character.
    const std::string script = good_new + R"({"do":"paint","png":")" + png + "\"}\n";
    const CommandResult result =
        run_minihost({"script", "-", "--module", ZELL_MODULE_PATH}, script);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto lines = split_lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[1].rfind(R"({"event":"paint","view":"patching","rect":[0.0,0.0,5.0,100.0])", 0),
              0u)
        << lines[1];
    // The first eight bytes of any PNG file are this signature. The length is passed explicitly so
    // that exactly eight bytes are compared; the picture itself is not looked at.
    EXPECT_EQ(read_file(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(ScriptPaint, APictureThatCannotBeWrittenIsAnErrorEventAfterThePaint) {
    // The folder no-folder is not created by anyone, so the file cannot be opened for writing,
    // while the line itself is well formed.
    const std::string script = good_new + R"({"do":"paint","png":")" +
                               scratch_path("no-folder/meter.png") + "\"}\n" +
                               R"({"do":"get","attr":"interval"})" + "\n";
    const CommandResult result =
        run_minihost({"script", "-", "--module", ZELL_MODULE_PATH}, script);
    // A picture that cannot be written does not stop the run as a malformed line does: the status
    // stays 0 and the "get" that follows is still answered.
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const auto lines = split_lines(result.out);
    // The four lines are the replies to "new" and "paint", the error event, and the attribute. The
    // error comes as an event of its own after the paint event, which is reported all the same.
    ASSERT_EQ(lines.size(), 4u) << result.out;
    EXPECT_EQ(lines[1].rfind(R"({"event":"paint")", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind(R"({"event":"error","message":)", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], R"({"event":"attr","attr":"interval","value":[20]})");
}

}  // namespace
}  // namespace zell::test
