/*
 * Turns a command name into the function that runs it, by a linear search of one fixed table. The
 * session looks up each line's "do" here and treats null as an unknown command, so a new handler
 * can be reached by scripts only once it has a row.
 */
#include "script_commands.hpp"

#include <array>
#include <utility>

namespace minihost::cli {

namespace {

// Writes nothing: lets a scenario file carry its reasoning beside the
// commands it explains.
void command_comment(ScriptSession&, const Fields&) {}

// The count must equal the number of rows: too many do not compile, too few leave null names that
// the lookup would compare against.
constexpr std::array<std::pair<const char*, ScriptCommand>, 18> commands{{
    {"new", command_new},
    {"set", command_set},
    {"get", command_get},
    {"inspect", command_inspect},
    {"msg", command_msg},
    {"dsp", command_dsp},
    {"audio", command_audio},
    {"perform", command_perform},
    {"advance", command_advance},
    {"play", command_play},
    {"paint", command_paint},
    {"resize", command_resize},
    {"rect", command_rect},
    {"assist", command_assist},
    {"drawparams", command_drawparams},
    {"save", command_save},
    {"free", command_free},
    {"comment", command_comment},
}};

}  // namespace

ScriptCommand find_script_command(const std::string& name) {
    for (const auto& [command_name, handler] : commands) {
        if (name == command_name) {
            return handler;
        }
    }
    return nullptr;
}

}  // namespace minihost::cli
