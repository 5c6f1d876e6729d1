/*
 * Turns box events, errors and refused calls into JSON objects, one per line. They all go out
 * through write(), which does not flush; the run loop flushes after each command and before it
 * reports a line that stops the run.
 */
#include "script_output.hpp"

namespace minihost::cli {

void ScriptOutput::write(const Json& event) { out_ << to_json_line(event) << '\n'; }

void ScriptOutput::box_event(const Event& event) {
    // Both outlet kinds share the event name "outlet"; the key "int" or "float" tells a reader
    // which type the box sent.
    Json line = {{"t", event.t}};
    switch (event.kind) {
        case Event::Kind::outlet_int:
            line["event"] = "outlet";
            line["outlet"] = event.outlet;
            line["int"] = event.int_value;
            break;
        case Event::Kind::outlet_float:
            line["event"] = "outlet";
            line["outlet"] = event.outlet;
            line["float"] = event.float_value;
            break;
        case Event::Kind::redraw_box:
            line["event"] = "redraw";
            line["from"] = "box";
            break;
        case Event::Kind::redraw_attribute:
            line["event"] = "redraw";
            line["from"] = "attribute";
            break;
        case Event::Kind::touch:
            line["event"] = "touch";
            line["attr"] = event.name;
            break;
    }
    write(line);
}

// Carries no "t", unlike box events and refused calls.
void ScriptOutput::error(const std::string& message) {
    write({{"event", "error"}, {"message", message}});
}

void ScriptOutput::refused(const HostProblem& problem) {
    write({{"t", problem.t},
           {"event", "refused"},
           {"call", problem.call},
           {"reason", problem.reason}});
}

}  // namespace minihost::cli
