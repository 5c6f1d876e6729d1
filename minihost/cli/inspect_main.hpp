// minihost inspect [--module PATH] [--resource]
#pragma once

namespace minihost::cli {

// argv[0] is "inspect". Answers the exit status: 0 when the class (or with
// --resource the raw metadata resource) was written, 2 for bad arguments or a
// module file that cannot be inspected.
int inspect_main(int argc, char** argv);

}  // namespace minihost::cli
