// The picture of a run: a filmstrip of the meter as the box painted itself
// at regular times, beside a plot of every channel's reported level against
// time, written as one PNG.
#pragma once

#include <cstdio>
#include <string>

#include "run_session.hpp"

namespace minihost::cli {

// Whether this build can draw the picture at all.
bool can_draw_run_picture();

// Draws the picture of `result` and writes it as PNG to `out`. False and
// error set to one line when it cannot.
bool write_run_picture(const RunResult& result, std::FILE* out, std::string& error);

}  // namespace minihost::cli
