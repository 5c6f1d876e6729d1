// The fields of one script command, read with the rules of the script mode:
// a missing or ill-typed field makes the line malformed, which stops the run.
#pragma once

#include <stdexcept>
#include <string>

#include "json_atoms.hpp"
#include "minihost/minihost.hpp"

namespace minihost::cli {

// A line that cannot be run at all: the run stops with exit status 2.
class MalformedLine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A well-formed command that the host refuses: an error event, and the run
// goes on.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Fields {
public:
    explicit Fields(const Json& command) : command_(command) {}

    bool has(const char* name) const;
    const Json& json(const char* name) const;  // required, any type

    double number(const char* name) const;
    int64_t integer(const char* name) const;
    bool boolean(const char* name) const;
    bool boolean_or(const char* name, bool fallback) const;
    std::string string(const char* name) const;
    Atoms atoms(const char* name) const;
    Atoms atoms_or_empty(const char* name) const;
    // "view": "patching" (also when absent) or "presentation".
    View view() const;

private:
    [[noreturn]] static void malformed(const char* name, const std::string& why);
    const Json& command_;
};

const char* view_name(View view);

}  // namespace minihost::cli
