// The filmstrip of a run's picture: the meter as it painted itself at
// regular times, each frame above its time or in a grid in time order,
// with the meter's level scale beside or under the frames.
#pragma once

#if defined(MINIHOST_HAVE_CAIRO)

#include <cairo.h>

#include "run_picture_layout.hpp"

namespace minihost::cli::picture {

void draw_strip(cairo_t* cr, const RunResult& result, const Layout& layout);

}  // namespace minihost::cli::picture

#endif
