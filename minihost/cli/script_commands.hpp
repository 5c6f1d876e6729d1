// The commands of the script mode, each reading its fields, driving the box
// through the host and writing its reply.
#pragma once

#include <string>

#include "script_fields.hpp"
#include "script_session.hpp"

namespace minihost::cli {

using ScriptCommand = void (*)(ScriptSession& session, const Fields& fields);

// The command of this name, or null when there is none.
ScriptCommand find_script_command(const std::string& name);

// Box life and attributes (script_box_commands.cpp).
void command_new(ScriptSession& session, const Fields& fields);
void command_set(ScriptSession& session, const Fields& fields);
void command_get(ScriptSession& session, const Fields& fields);
void command_inspect(ScriptSession& session, const Fields& fields);
void command_msg(ScriptSession& session, const Fields& fields);
void command_save(ScriptSession& session, const Fields& fields);
void command_free(ScriptSession& session, const Fields& fields);

// Audio and time (script_audio_commands.cpp).
void command_dsp(ScriptSession& session, const Fields& fields);
void command_audio(ScriptSession& session, const Fields& fields);
void command_perform(ScriptSession& session, const Fields& fields);
void command_advance(ScriptSession& session, const Fields& fields);
void command_play(ScriptSession& session, const Fields& fields);

// Views and host queries (script_view_commands.cpp).
void command_paint(ScriptSession& session, const Fields& fields);
void command_resize(ScriptSession& session, const Fields& fields);
void command_rect(ScriptSession& session, const Fields& fields);
void command_assist(ScriptSession& session, const Fields& fields);
void command_drawparams(ScriptSession& session, const Fields& fields);

}  // namespace minihost::cli
