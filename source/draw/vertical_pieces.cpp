/*
 * Paints the pieces of a vertical meter: the background, then bars and markers that keep to a band
 * across the box. Levels come in as fractions of a zone, 0 at its bottom and 1 at its top, while y
 * grows downward, hence the 1 - level in the positions. Positions along the meter come from the
 * frame's `along` values.
 */
#include "draw/vertical_pieces.h"

#include "class/module_values.h"
#include "draw/pixel_arithmetic.h"
#include "draw/zone_colors.h"

namespace {

// The ramp of the lit clip area runs along x = 2.5, whatever the box size.
constexpr double clip_ramp_x = 2.5;

double middle_x(const meter_vertical_frame& f) { return f.canvas.width * 0.5; }

// Top of the lit part of the clip area at upper fraction u.
double clip_lit_top(const meter_vertical_frame& f, double u) {
    // With the area from 2 to 22, u = 0.25 gives 2 + 20 x 0.75 = 17, so the lowest quarter is lit;
    // u = 0 gives the bottom edge.
    const meter_vertical_values& a = f.along;
    return a.clip_area_top + (a.clip_area_bottom - a.clip_area_top) * (1.0 - u);
}

}  // namespace

void meter_background(const meter_vertical_frame& f, const meter_layout& layout) {
    const meter_vertical_values& a = f.along;
    const double across = f.canvas.width - 2.0 * layout.margin;
    meter_set_color(f.canvas, meter_fetch_color(f.x, meter_symbols.bgcolor));
    if (f.clip_length != 0.0) {
        meter_fill_fast(f.canvas, {layout.margin, a.clip_area_top, across,
                                   a.clip_area_bottom - a.clip_area_top});
    }
    meter_fill_fast(f.canvas,
                    {layout.margin, a.bar_area_top, across, a.bar_area_bottom - a.bar_area_top});
}

void meter_lower_bar(const meter_vertical_frame& f, meter_band band, double level) {
    const meter_vertical_values& a = f.along;
    // Not snapped to whole pixels: the bar ends where the level does.
    const double k = (1.0 - level) * a.bar_length;
    // Level 0.75 of a length of 100 makes k 25: the bar starts 25 below the top and is 75 high.
    // The ramp starts at the same edge, so the lit colour sits at the level itself.
    meter_fill_gradient(f.canvas, {middle_x(f), a.bar_area_top + k},
                        meter_lit_color(f.x, f.active, level), {middle_x(f), a.bar_area_bottom},
                        meter_base_color(f.x, f.active),
                        {band.start, a.bar_area_top + k, band.thickness, a.bar_length - k});
}

void meter_full_bar(const meter_vertical_frame& f, meter_band band) {
    const meter_vertical_values& a = f.along;
    meter_fill_gradient(f.canvas, {middle_x(f), a.bar_area_top}, meter_far_color(f.x, f.active),
                        {middle_x(f), a.bar_area_bottom}, meter_base_color(f.x, f.active),
                        {band.start, a.bar_area_top, band.thickness, a.bar_length});
}

void meter_upper_bar(const meter_vertical_frame& f, meter_band band, double u) {
    const meter_vertical_values& a = f.along;
    const double top = clip_lit_top(f, u);
    // hotcolor equals meter_upper_color at 0, so a given height keeps its colour as the level
    // moves.
    meter_fill_gradient(f.canvas, {clip_ramp_x, top}, meter_upper_color(f.x, u),
                        {clip_ramp_x, a.clip_area_bottom},
                        meter_fetch_color(f.x, meter_symbols.hotcolor),
                        {band.start, top, band.thickness, a.clip_area_bottom - top});
}

void meter_lower_marker(const meter_vertical_frame& f, meter_band band, double level) {
    const meter_vertical_values& a = f.along;
    // Rounded down to a whole row so the one-pixel line does not straddle two: 25.5 becomes 25.
    const double y = meter_floor((1.0 - level) * a.bar_length + a.bar_area_top);
    meter_fill_solid(f.canvas, meter_lit_color(f.x, f.active, level),
                     {band.start, y, band.thickness, 1.0});
}

void meter_upper_marker(const meter_vertical_frame& f, meter_band band, double u) {
    double y = meter_floor(clip_lit_top(f, u));
    if (f.clip_length == 0.0) {
        y += 1.0;  // the top row of the bar area
    }
    meter_fill_solid(f.canvas, meter_upper_color(f.x, u), {band.start, y, band.thickness, 1.0});
}

void meter_full_scale_marker(const meter_vertical_frame& f, meter_band band) {
    if (f.clip_length == 0.0) {
        return;
    }
    // Starts at 0, not at clip_area_top, so anything above the clip area is covered too.
    meter_fill_solid(f.canvas, meter_fetch_color(f.x, meter_symbols.overloadcolor),
                     {band.start, 0.0, band.thickness, f.along.clip_area_bottom});
}
