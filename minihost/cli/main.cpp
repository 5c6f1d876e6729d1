// The minihost command: the front door to the stand-in host.
#include <iostream>
#include <string>

#include "inspect_main.hpp"
#include "run_command.hpp"
#include "script_main.hpp"
#include "validate_main.hpp"

namespace {

// Printed to standard error with status 2 when no command is given, and to standard output with
// status 0 when help is asked for.
constexpr const char* usage =
    "usage: minihost <command> [options]\n"
    "\n"
    "commands:\n"
    "  run      meter an audio file or a generated signal through a box and write\n"
    "           its reports and pictures\n"
    "  script   run a scenario of host events, one JSON object per line, and print\n"
    "           what the box did\n"
    "  inspect  show the class as an inspector would: messages, attributes with\n"
    "           their properties, the metadata resource\n"
    "  validate put a module through a host's checks (loads, instances, odd\n"
    "           set-ups, hostile values, threads, failing allocations, timing)\n"
    "\n"
    "minihost <command> --help shows the options of a command.\n";

}  // namespace

int main(int argc, char** argv) {
    // Must come before argv[1] is read, which is a null pointer when there are no arguments.
    if (argc < 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << usage;
        return 0;
    }
    // Each command reads its own arguments, its name first.
    if (command == "run") {
        // Shifting both by one makes the command name the callee's argv[0]. "minihost run a.wav"
        // arrives with argc 3 and is passed on as argc 2 with "run" and "a.wav". Only the first
        // argument is compared here, so "minihost run --help" reaches run_main.
        return minihost::cli::run_main(argc - 1, argv + 1);
    }
    if (command == "script") {
        return minihost::cli::script_main(argc - 1, argv + 1);
    }
    if (command == "inspect") {
        return minihost::cli::inspect_main(argc - 1, argv + 1);
    }
    if (command == "validate") {
        return minihost::cli::validate_main(argc - 1, argv + 1);
    }
    std::cerr << "minihost: unknown command \"" << command << "\" (try minihost --help)\n";
    return 2;
}
