// minihost script [FILE|-] [--module PATH]
#pragma once

namespace minihost::cli {

// argv[0] is "script". Answers the exit status: 0 after the last line, 2 for
// a malformed line, bad arguments or a module that does not load.
int script_main(int argc, char** argv);

}  // namespace minihost::cli
