// The plot of a run's picture: every channel's reported level and held
// peak against time, its axes, and the legend that names the channels.
#pragma once

#if defined(MINIHOST_HAVE_CAIRO)

#include <cairo.h>

#include "run_picture_layout.hpp"

namespace minihost::cli::picture {

void draw_plot(cairo_t* cr, const RunResult& result, const Layout& layout);

}  // namespace minihost::cli::picture

#endif
