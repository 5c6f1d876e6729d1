// The command line of `minihost run`.
#pragma once

#include <string>

#include "run_config.hpp"

namespace minihost::cli {

enum class ParseOutcome { run, help, version };

// Reads args (the words after `run`) into config. Throws RunError, one line
// naming the faulty option, for anything it cannot take.
ParseOutcome parse_run_options(int argc, const char* const* argv, RunConfig& config);

// The --help text.
std::string run_usage();

}  // namespace minihost::cli
