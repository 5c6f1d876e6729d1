// The host calls of a paint: solid, fast and gradient fills of one
// rectangle each. Every rectangle is kept inside the box first, so no
// layout, however degenerate the box, paints outside it.
#pragma once

#include "pavok.h"

struct meter_canvas {
    pvk_graphics* g;
    double width;  // the box, as laid out: finite, not negative
    double height;
};

struct meter_point {
    double x;
    double y;
};

// Makes a colour the source for the fills that follow.
void meter_set_color(const meter_canvas& canvas, const pvk_rgba& color);
// Fills with the current source, the host's fast way (the background).
void meter_fill_fast(const meter_canvas& canvas, pvk_rect r);
// Sets a solid colour and fills one rectangle with it.
void meter_fill_solid(const meter_canvas& canvas, const pvk_rgba& color, pvk_rect r);
// Fills one rectangle through its own linear gradient from `start` (stop 0)
// to `end` (stop 1), made just before the fill and destroyed right after.
void meter_fill_gradient(const meter_canvas& canvas, meter_point start, const pvk_rgba& start_color,
                         meter_point end, const pvk_rgba& end_color, pvk_rect r);
