// The page that `minihost run --html` fills in: its markup with the style
// and script inlined, built into the command from minihost/cli/html/.
#pragma once

#include <string>

namespace minihost::cli {

// The whole page; "<!--ZELL_DATA-->" marks where the run's data goes.
const std::string& html_page_template();

}  // namespace minihost::cli
