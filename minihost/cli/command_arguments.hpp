// The arguments that "script" and "inspect" share: positional words,
// --module PATH (or --module=PATH) and --help.
#pragma once

#include <string>
#include <vector>

namespace minihost::cli {

struct CommandArguments {
    std::vector<std::string> positional;
    std::string module_path;
    bool help = false;
};

// Reads argv[1..argc); at most `max_positional` positional words. False,
// with `error` saying why, for an unknown option or a missing value.
bool parse_command_arguments(int argc, char** argv, size_t max_positional,
                             CommandArguments& arguments, std::string& error);

}  // namespace minihost::cli
