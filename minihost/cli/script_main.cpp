#include "script_main.hpp"

#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "command_arguments.hpp"
#include "event_sink_scope.hpp"
#include "json_atoms.hpp"
#include "script_output.hpp"
#include "script_session.hpp"

namespace minihost::cli {

namespace {

// What the host would not do goes into the stream while this lives: a
// scheduler problem always, as an error event; a refused call only when
// traced, since the host writes it to standard error anyway.
class ProblemSinkScope {
public:
    ProblemSinkScope(ScriptOutput& output, bool trace) {
        set_problem_sink([&output, trace](const HostProblem& problem) {
            if (problem.kind == HostProblem::Kind::scheduler) {
                output.error(problem.call + ": " + problem.reason);
            } else if (trace) {
                output.refused(problem);
            }
        });
    }
    ~ProblemSinkScope() { set_problem_sink({}); }
    ProblemSinkScope(const ProblemSinkScope&) = delete;
    ProblemSinkScope& operator=(const ProblemSinkScope&) = delete;
};

const char* const script_usage =
    "usage: minihost script [FILE|-] [--module PATH] [--trace]\n"
    "  Runs a scenario of host events: one JSON object per line in (from FILE,\n"
    "  or standard input without FILE or with -), one JSON object per line out.\n"
    "  --module PATH  the module file to load (default: the one the build makes)\n"
    "  --trace        also write each call of the module that the host refused\n"
    "                 as a \"refused\" event\n";

int fail(const std::string& message) {
    // One line whatever the message echoes: a stray control character
    // shows as its escape.
    std::string line;
    for (const char c : message) {
        if (static_cast<unsigned char>(c) < 0x20) {
            const std::string escaped = Json(std::string(1, c)).dump();
            line += escaped.substr(1, escaped.size() - 2);
        } else {
            line += c;
        }
    }
    std::cerr << "minihost script: " << line << '\n';
    return 2;
}

// Runs every line; answers the exit status.
int run_lines(std::istream& in, ScriptSession& session, ScriptOutput& output) {
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        std::string error;
        // Bad syntax, numbers that no double holds (1e400), control
        // characters and nesting past the limit.
        const std::optional<Json> command = parse_json_line(line, error);
        if (!command) {
            output.flush();
            return fail(where + "not a JSON object (" + error + ")");
        }
        if (!command->is_object()) {
            output.flush();
            return fail(where + "not a JSON object");
        }
        try {
            session.run(*command);
        } catch (const MalformedLine& malformed) {
            output.flush();
            return fail(where + malformed.what());
        } catch (const std::exception& failure) {
            // A line the fields' checks let through and the host could not
            // take: it stops the run like any other line that cannot run.
            output.flush();
            return fail(where + "cannot run: " + failure.what());
        }
        output.flush();
    }
    return 0;
}

}  // namespace

int script_main(int argc, char** argv) {
    CommandArguments arguments;
    std::string error;
    if (!parse_command_arguments(argc, argv, 1, arguments, error, {"--trace"})) {
        std::cerr << "minihost script: " << error << '\n' << script_usage;
        return 2;
    }
    if (arguments.help) {
        std::cout << script_usage;
        return 0;
    }

    std::ifstream file;
    std::istream* in = &std::cin;
    if (!arguments.positional.empty() && arguments.positional[0] != "-") {
        file.open(arguments.positional[0]);
        if (!file) {
            return fail("cannot read " + arguments.positional[0]);
        }
        in = &file;
    }

    const std::string module_path =
        arguments.module_path.empty() ? default_module_path() : arguments.module_path;
    if (!load_module(module_path, error)) {
        return fail(error);
    }

    ScriptOutput output(std::cout);
    int status = 0;
    {
        ScriptSession session(output);
        // Ends before the session: what the box does while it is taken apart
        // at the end is no reply to any command.
        const EventSinkScope sink([&output](const Event& event) { output.box_event(event); });
        const ProblemSinkScope problems(output, arguments.has("--trace"));
        status = run_lines(*in, session, output);
    }
    output.flush();
    return status;
}

}  // namespace minihost::cli
