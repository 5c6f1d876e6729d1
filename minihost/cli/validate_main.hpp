// minihost validate [MODULE] [--class NAME]
#pragma once

namespace minihost::cli {

// argv[0] is "validate". Answers 0 when every check passed, 1 when one
// failed, 2 for bad arguments.
int validate_main(int argc, char** argv);

}  // namespace minihost::cli
