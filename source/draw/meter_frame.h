// What a painter hands to the pieces it draws: the instance (for its
// colours), the canvas, the layout along the bars and the look.
#pragma once

#include "draw/meter_fills.h"
#include "draw/meter_layout.h"

struct meter_object;

// One channel's band across the bars: where it starts and the bar's
// thickness.
struct meter_band {
    double start;
    double thickness;
};

struct meter_horizontal_frame {
    meter_object* x;
    meter_canvas canvas;
    meter_horizontal_values along;
    double clip_length;
    bool active;
};

struct meter_vertical_frame {
    meter_object* x;
    meter_canvas canvas;
    meter_vertical_values along;
    double clip_length;
    bool active;
};

// The colours at the base end of a bar, at its lit end for a fraction, and
// at the far end of a fully lit bar area, in the frame's look.
pvk_rgba meter_base_color(meter_object* x, bool active);
pvk_rgba meter_lit_color(meter_object* x, bool active, double f);
pvk_rgba meter_far_color(meter_object* x, bool active);

struct meter_paint_inputs;

// The frames of one paint of a box rectangle. The vertical one also stores
// its layout in the four layout fields of the instance.
meter_horizontal_frame meter_make_horizontal_frame(meter_object* x, pvk_graphics* g,
                                                   const pvk_rect& rect,
                                                   const meter_paint_inputs& in);
meter_vertical_frame meter_make_vertical_frame(meter_object* x, pvk_graphics* g,
                                               const pvk_rect& rect, const meter_paint_inputs& in);
