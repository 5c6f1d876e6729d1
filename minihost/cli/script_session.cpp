/*
 * Runs one command object against the session's single box. run() finds the handler by name, hands
 * it the session and the fields, and turns a Refusal into an error event; other exceptions pass to
 * the caller.
 */
#include "script_session.hpp"

#include "script_commands.hpp"

namespace minihost::cli {

void ScriptSession::run(const Json& command) {
    const auto name = command.find("do");
    if (name == command.end()) {
        throw MalformedLine("no \"do\" names the command");
    }
    if (!name->is_string()) {
        throw MalformedLine("\"do\" must be a string");
    }
    const std::string& text = name->get_ref<const std::string&>();
    const ScriptCommand handler = find_script_command(text);
    if (handler == nullptr) {
        throw MalformedLine("unknown command " + quoted_for_message(text));
    }
    try {
        handler(*this, Fields(command));
    } catch (const Refusal& refusal) {
        // Whatever the handler wrote before it refused stays in the stream, ahead of this error.
        output_.error(refusal.what());
    }
}

Box& ScriptSession::box() {
    if (box_ == nullptr) {
        switch (absence_) {
            case Absence::freed:
                throw Refusal("the box has been freed");
            case Absence::not_made:
                throw Refusal("no box: the last \"new\" made none");
            case Absence::not_yet:
                break;
        }
        throw Refusal("no box yet: send \"new\" first");
    }
    return *box_;
}

void ScriptSession::adopt_box(std::unique_ptr<Box> box) {
    box_ = std::move(box);
    // Set even when a box was made: absence_ is read only while box_ is null.
    absence_ = Absence::not_made;
    // An audio set-up belongs to the former box, so a new one starts without it.
    dsp_.reset();
}

void ScriptSession::free_box() {
    box_.reset();
    absence_ = Absence::freed;
    dsp_.reset();
}

}  // namespace minihost::cli
