// Runs the built minihost command as a child process and collects what it
// wrote, so the tests see the command exactly as a user does.
#pragma once

#include <string>
#include <vector>

namespace zell::test {

struct CommandResult {
    int exit_status = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs MINIHOST_EXE with `arguments`, `input` on its standard input.
CommandResult run_minihost(const std::vector<std::string>& arguments,
                           const std::string& input = {});

// Text split at line ends (a final line end adds no empty line).
std::vector<std::string> split_lines(const std::string& text);

// A fresh file path in a folder of this test process's own.
std::string scratch_path(const std::string& name);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace zell::test
