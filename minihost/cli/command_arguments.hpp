// The arguments that "script" and "inspect" share: positional words,
// --module PATH (or --module=PATH), --help, and the switches a command names.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace minihost::cli {

struct CommandArguments {
    std::vector<std::string> positional;
    std::string module_path;
    std::set<std::string> switches;  // those given, from the command's own list
    bool help = false;

    bool has(const std::string& name) const { return switches.count(name) != 0; }
};

// Reads argv[1..argc); at most `max_positional` positional words; `switches`
// are the value-less options ("--resource") the command knows. False, with
// `error` saying why, for an unknown option, a missing value or a word too
// many.
bool parse_command_arguments(int argc, char** argv, size_t max_positional,
                             CommandArguments& arguments, std::string& error,
                             std::initializer_list<const char*> switches = {});

}  // namespace minihost::cli
