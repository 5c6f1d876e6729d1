// The pens of a run's picture: its text, its greys and the channels'
// colours, and numbers and times as its labels write them.
#pragma once

#if defined(MINIHOST_HAVE_CAIRO)

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "run_plot_scale.hpp"

namespace minihost::cli::picture {

// `decimals` decimals; a value that rounds to zero reads as 0, whatever its
// sign.
std::string fixed(double value, int decimals);

// Enough decimals to tell the ticks of a step apart.
int decimals_for(double step);

// Seconds, or milliseconds for runs shorter than two seconds, with as many
// decimals as a step of `step_ms` needs: frames taken at the end of a
// vector a little after their time still read as that time.
std::string time_text(double ms, double run_ms, double step_ms);

enum class Align { left, centre, right };

// `words` in the sans-serif face at `size`, from (x, y) on its baseline.
void text(cairo_t* cr, double x, double y, const std::string& words, double size,
          Align align = Align::left, bool bold = false);

// How far `words` in the normal face at `size` advance.
double text_width(cairo_t* cr, const std::string& words, double size);

// Every `nth` tick is labelled, so that labels `room` pixels tall do not
// touch.
size_t label_every(const Axis& axis, double height, double room);

void grey(cairo_t* cr, double level, double alpha = 1.0);

// Ten colours a reader tells apart; further channels repeat them dashed.
void channel_colour(cairo_t* cr, int64_t channel);

// A held peak is drawn darker than its channel's level line, so that it
// shows where the two meet as well as where they part.
void peak_colour(cairo_t* cr, int64_t channel);

}  // namespace minihost::cli::picture

#endif
