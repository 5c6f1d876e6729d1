// What the script mode writes: one JSON object per line, the box's events as
// they happen (each with the scheduler time "t"), the commands' replies.
#pragma once

#include <ostream>
#include <string>

#include "json_atoms.hpp"
#include "minihost/minihost.hpp"

namespace minihost::cli {

class ScriptOutput {
public:
    explicit ScriptOutput(std::ostream& out) : out_(out) {}

    void write(const Json& event);
    // An event the box caused, as the host received it.
    void box_event(const Event& event);
    // {"event":"error","message":...}
    void error(const std::string& message);
    // {"t":T,"event":"refused","call":...,"reason":...}: a call of the
    // module that the host refused.
    void refused(const HostProblem& problem);
    void flush() { out_.flush(); }

private:
    std::ostream& out_;
};

}  // namespace minihost::cli
