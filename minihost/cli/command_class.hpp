// The class that the script and inspect commands work on.
#pragma once

namespace minihost::cli {

inline constexpr const char* meter_class_name = "zell.meter~";

}  // namespace minihost::cli
