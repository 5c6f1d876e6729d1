/*
 * Decides whether a module's call may run on the calling thread and reports the calls that are
 * turned down. Each thread carries a role, main unless a ThreadRole is alive on it, and
 * called_from compares that role with the bits a call allows. A mismatch goes through refuse,
 * which writes an optional line to standard error and then hands a problem to report_problem.
 * Roles nest: each guard puts back the one it replaced, so guards must end in reverse order.
 */
#include "host_calls.hpp"

#include <atomic>
#include <cstdio>

#include "events.hpp"

namespace minihost::detail {
namespace {

thread_local CallThreads current_role = main_thread;

const char* role_name(CallThreads role) {
    switch (role) {
        case audio_thread:
            return "the audio thread";
        case scheduler_thread:
            return "the scheduler thread";
        case paint_thread:
            return "the paint thread";
        default:
            return "the main thread";
    }
}

// Joins the names in the fixed order of the list: bits 1 and 4 give "the main thread or the
// scheduler thread".
std::string allowed_names(unsigned allowed) {
    std::string text;
    for (CallThreads role : {main_thread, audio_thread, scheduler_thread, paint_thread}) {
        if ((allowed & role) != 0) {
            text += text.empty() ? "" : " or ";
            text += role_name(role);
        }
    }
    return text;
}

}  // namespace

ThreadRole::ThreadRole(CallThreads role) : previous_(current_role) { current_role = role; }

ThreadRole::~ThreadRole() { current_role = previous_; }

bool called_from(const char* call, unsigned allowed) {
    const CallThreads role = current_role;
    // The main role passes whatever `allowed` holds, so a call tagged for painting only also goes
    // through on a thread without a guard.
    if (role == main_thread || (allowed & role) != 0) {
        return true;
    }
    refuse(call, std::string("called from ") + role_name(role) + "; it belongs to " +
                     allowed_names(allowed));
    return false;
}

namespace {
std::atomic<bool> refusals_on_stderr{true};
}  // namespace

void refuse(const char* call, std::string_view reason) {
    std::string text(reason);
    // One line, whatever the reason echoes.
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    if (refusals_on_stderr.load(std::memory_order_relaxed)) {
        const std::string line = "minihost: refused " + std::string(call) + ": " + text + "\n";
        std::fputs(line.c_str(), stderr);
    }
    HostProblem problem;
    problem.kind = HostProblem::Kind::refused;
    problem.call = call;
    // Moved only now, after the line for standard error has been built from it.
    problem.reason = std::move(text);
    report_problem(std::move(problem));
}

std::string not_a(std::string_view wanted, const void* pointer) {
    if (pointer == nullptr) {
        return "null pointer where " + std::string(wanted) + " belongs";
    }
    std::optional<HostObject> found = objects().find_any(pointer);
    if (!found) {
        return "unknown pointer where " + std::string(wanted) + " belongs";
    }
    const std::string_view kind = kind_name(found->kind);
    // True only when the first letter is a lowercase vowel, which picks "an" over "a".
    const bool vowel = kind.find_first_of("aeiou") == 0;
    return std::string(vowel ? "an " : "a ") + std::string(kind) + " where " + std::string(wanted) +
           " belongs";
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace minihost::detail

namespace minihost {

void set_refusals_on_stderr(bool on) {
    detail::refusals_on_stderr.store(on, std::memory_order_relaxed);
}

}  // namespace minihost
