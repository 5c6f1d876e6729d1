// Calls of a module that the host refuses: one line each on standard error
// always, and with --trace a "refused" event in the stream where it happened;
// a clock that keeps time from moving ends its advance with an error event
// and the run goes on. The module driven here is built to misbehave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_process.hpp"

namespace zell::test {
namespace {

const std::string refusing_script = R"({"do":"new"})"
                                    "\n"
                                    R"({"do":"advance","ms":5})"
                                    "\n"
                                    R"({"do":"msg","name":"int","args":[1]})"
                                    "\n"
                                    R"({"do":"msg","name":"float","args":[0.5]})"
                                    "\n";

const std::string new_reply = R"({"event":"new","ok":true})";

const std::vector<std::string> refusal_lines = {
    R"(minihost: refused object_attr_getjrgba: unknown attribute "foo")",
    "minihost: refused jbox_redraw: unknown pointer where a box belongs",
};

CommandResult run_faulty(const std::string& script, bool trace) {
    std::vector<std::string> arguments = {"script", "-", "--module", FAULTY_MODULE};
    if (trace) {
        arguments.push_back("--trace");
    }
    return run_minihost(arguments, script);
}

TEST(Trace, RefusalsAreEventsWhereTheyHappen) {
    const CommandResult result = run_faulty(refusing_script, true);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::string> expected = {
        new_reply,
        R"({"t":5.0,"event":"refused","call":"object_attr_getjrgba",)"
        R"("reason":"unknown attribute \"foo\""})",
        R"({"t":5.0,"event":"refused","call":"jbox_redraw",)"
        R"("reason":"unknown pointer where a box belongs"})",
    };
    EXPECT_EQ(split_lines(result.out), expected);
    EXPECT_EQ(split_lines(result.err), refusal_lines);
}

TEST(Trace, WithoutTraceOnlyStandardErrorTellsOfRefusals) {
    const CommandResult result = run_faulty(refusing_script, false);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(split_lines(result.out), std::vector<std::string>{new_reply});
    EXPECT_EQ(split_lines(result.err), refusal_lines);
}

TEST(Trace, AClockThatKeepsTimeStillEndsItsAdvance) {
    // The tick reschedules itself with no delay: without the scheduler's
    // bound this advance never returns.
    const std::string script = R"({"do":"new"})"
                               "\n"
                               R"({"do":"msg","name":"bang","args":[]})"
                               "\n"
                               R"({"do":"advance","ms":10})"
                               "\n"
                               R"({"do":"rect"})"
                               "\n"
                               R"({"do":"advance","ms":10})"
                               "\n";
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "traced" : "untraced");
        const CommandResult result = run_faulty(script, trace);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        const std::vector<std::string> out = split_lines(result.out);
        ASSERT_EQ(out.size(), 3u) << result.out;
        EXPECT_EQ(out[0], new_reply);
        EXPECT_EQ(out[1].rfind(R"({"event":"error","message":"advance: more than 1000 ticks at )"
                               R"(time 0 without time moving)",
                               0),
                  0u)
            << out[1];
        // The run goes on, and the cancelled tick stays cancelled.
        EXPECT_EQ(out[2].rfind(R"({"event":"rect")", 0), 0u) << out[2];
        const std::vector<std::string> err = split_lines(result.err);
        ASSERT_EQ(err.size(), 1u) << result.err;
        EXPECT_EQ(err[0].rfind("minihost: scheduler: more than 1000 ticks at time 0", 0), 0u)
            << err[0];
    }
}

}  // namespace
}  // namespace zell::test
