// What the painters draw with: the canvas and its fills, the zone colours,
// the frame of one paint, and the pieces of a meter in each orientation.
// Everything here runs on the paint thread.
#pragma once

#include "core/geometry.h"
#include "meter.h"

/* --------------------------------------------------------------- fills */

// The host calls of a paint: solid, fast and gradient fills of one
// rectangle each. Every rectangle is kept inside the box first, so no
// layout, however degenerate the box, paints outside it.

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
void meter_fill_fast(const meter_canvas& canvas, meter_rect r);
// Sets a solid colour and fills one rectangle with it.
void meter_fill_solid(const meter_canvas& canvas, const pvk_rgba& color, meter_rect r);
// Fills one rectangle through its own linear gradient from `start` (stop 0)
// to `end` (stop 1), made just before the fill and destroyed right after.
void meter_fill_gradient(const meter_canvas& canvas, meter_point start, const pvk_rgba& start_color,
                         meter_point end, const pvk_rgba& end_color, meter_rect r);

/* ------------------------------------------------------------- colours */

// The zone colours fetch their attributes by name at every use, so a changed
// colour shows at the next paint.

// (to - from) x f + from, component by component, alpha included.
pvk_rgba meter_mix_color(const pvk_rgba& from, const pvk_rgba& to, double f);

// A colour attribute of the instance, by name; transparent black if the
// host has none.
pvk_rgba meter_fetch_color(meter_object* x, pvk_symbol* attr);

// Lower zone and linear scale: coldcolor at 0, warmcolor at 1.
pvk_rgba meter_lower_color(meter_object* x, double f);
// Upper zone: hotcolor at 0, overloadcolor at 1.
pvk_rgba meter_upper_color(meter_object* x, double u);

/* ------------------------------------------------------------- a paint */

// What one paint reads from the instance and its channels. The perform
// routine and the attribute setters write these fields on other threads, so
// a paint reads each of them once, whole, and draws from that reading.
struct meter_paint_inputs {
    const meter_channel* channels;
    int32_t channel_count;
    uint8_t clip_size;
    bool active;
    bool drawpeakhold;
    double low;  // display_range, dB
    double high;
};

// What a painter hands to the pieces it draws: the instance (for its
// colours), the canvas, the layout along the bars of its orientation and
// the look.
struct meter_frame {
    meter_object* x;
    meter_canvas canvas;
    meter_horizontal_values horizontal;  // along the bars of a horizontal frame
    meter_vertical_values vertical;      // along the bars of a vertical frame
    double clip_length;
    bool active;
};

// One channel's band across the bars: where it starts and the bar's
// thickness.
struct meter_band {
    double start;
    double thickness;
};

// The frames of one paint of a box rectangle. The vertical one also keeps
// its layout in the four layout fields of the instance.
meter_frame meter_make_horizontal_frame(meter_object* x, pvk_graphics* g, const pvk_rect& rect,
                                        const meter_paint_inputs& in);
meter_frame meter_make_vertical_frame(meter_object* x, pvk_graphics* g, const pvk_rect& rect,
                                      const meter_paint_inputs& in);

/* -------------------------------------------------------------- pieces */

// The pieces a painter draws a meter from, for one orientation:
//   background         bar area and clip area (if any) in bgcolor
//   lower_bar          a bar ending inside the bar area at fraction `level`
//   full_bar           the whole bar area, for a level in the upper zone
//   upper_bar          the lit part of the clip area at upper fraction u
//   lower_marker       a 1-pixel marker at the lit end of a bar at `level`
//   upper_marker       a 1-pixel marker in the clip area at upper fraction u
//   full_scale_marker  the channel's whole clip area in overloadcolor;
//                      nothing without a clip area
struct meter_pieces {
    void (*background)(const meter_frame& f, const meter_layout& layout);
    void (*lower_bar)(const meter_frame& f, meter_band band, double level);
    void (*full_bar)(const meter_frame& f, meter_band band);
    void (*upper_bar)(const meter_frame& f, meter_band band, double u);
    void (*lower_marker)(const meter_frame& f, meter_band band, double level);
    void (*upper_marker)(const meter_frame& f, meter_band band, double u);
    void (*full_scale_marker)(const meter_frame& f, meter_band band);
};

// Horizontal: bars grow from x = 0 to the right, the clip area follows the
// bar area after a 1-pixel gap.
extern const meter_pieces meter_horizontal_pieces;
// Vertical: bars grow from the bottom upwards, the clip area sits at the top
// above a 1-pixel gap.
extern const meter_pieces meter_vertical_pieces;
