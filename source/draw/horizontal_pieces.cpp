/*
 * Draws the pieces of a meter whose bars run along x, each ending in one or two rectangle fills on
 * the frame's canvas. Positions along the bar come from the frame, those across it from the band.
 * The lower bar and its marker share one rounding of the level, so the marker starts exactly where
 * the lit part stops. Pieces in the clip area depend on clip_length, where zero means there is
 * none.
 */
#include "draw/horizontal_pieces.h"

#include "class/module_values.h"
#include "draw/pixel_arithmetic.h"
#include "draw/zone_colors.h"

namespace {

// The ramps of horizontal bars start 2 pixels into the bar, whatever the
// box size.
constexpr double ramp_start_x = 2.0;

// Both ends of each gradient use this y, so colour changes along x only.
double middle_y(const meter_horizontal_frame& f) { return f.canvas.height * 0.5; }

// Unlit length of a bar at fraction `level`, whole pixels.
double unlit_length(const meter_horizontal_frame& f, double level) {
    // Rounding the unlit part down rounds the lit part up: level 0.754 on a 100-pixel bar leaves
    // 24 unlit and 76 lit.
    return meter_floor((1.0 - level) * f.along.bar_length);
}

}  // namespace

void meter_background(const meter_horizontal_frame& f, const meter_layout& layout) {
    const double across = f.canvas.height - 2.0 * layout.margin;
    // Must come before the fast fills, which take whatever source is current.
    meter_set_color(f.canvas, meter_fetch_color(f.x, meter_symbols.bgcolor));
    meter_fill_fast(f.canvas, {0.0, layout.margin, f.along.bar_length, across});
    if (f.clip_length != 0.0) {
        meter_fill_fast(f.canvas, {f.along.clip_start, layout.margin, f.clip_length, across});
    }
}

void meter_lower_bar(const meter_horizontal_frame& f, meter_band band, double level) {
    const double k = unlit_length(f, level);
    const double bar_length = f.along.bar_length;
    // The ramp is as long as the lit part but shifted by ramp_start_x. With 100 pixels and level
    // 0.75, the fill covers 0 to 75 and the ramp runs from 2 to 77.
    meter_fill_gradient(f.canvas, {ramp_start_x, middle_y(f)}, meter_base_color(f.x, f.active),
                        {bar_length + 2.0 - k, middle_y(f)}, meter_lit_color(f.x, f.active, level),
                        {0.0, band.start, bar_length - k, band.thickness});
}

void meter_full_bar(const meter_horizontal_frame& f, meter_band band) {
    meter_fill_gradient(f.canvas, {ramp_start_x, middle_y(f)}, meter_base_color(f.x, f.active),
                        {f.along.right_edge, middle_y(f)}, meter_far_color(f.x, f.active),
                        {0.0, band.start, f.along.bar_length, band.thickness});
}

void meter_upper_bar(const meter_horizontal_frame& f, meter_band band, double u) {
    const double clip_start = f.along.clip_start;
    const double clip_end = f.along.clip_end;
    // Only the width of the lit part is taken from this; the fill itself starts at clip_start.
    // With clip_start 101, clip_end 111, clip_length 10 and u 0.3, this is 108, so the fill and
    // its ramp run from 101 to 104.
    const double unlit_start = (1.0 - u) * f.clip_length + clip_start;
    const double lit_width = clip_end - unlit_start;
    meter_fill_gradient(
        f.canvas, {clip_start, middle_y(f)}, meter_fetch_color(f.x, meter_symbols.hotcolor),
        {clip_start + clip_end - unlit_start, middle_y(f)}, meter_upper_color(f.x, u),
        {clip_start, band.start, lit_width, band.thickness});
}

void meter_lower_marker(const meter_horizontal_frame& f, meter_band band, double level) {
    const double x = f.along.bar_length - unlit_length(f, level);
    meter_fill_solid(f.canvas, meter_lit_color(f.x, f.active, level),
                     {x, band.start, 1.0, band.thickness});
}

void meter_upper_marker(const meter_horizontal_frame& f, meter_band band, double u) {
    double x = meter_floor(u * f.clip_length + f.along.clip_start);
    // Without a clip area u has no effect on the position, and the marker moves one pixel left of
    // clip_start.
    if (f.clip_length == 0.0) {
        x -= 1.0;
    }
    meter_fill_solid(f.canvas, meter_upper_color(f.x, u), {x, band.start, 1.0, band.thickness});
}

void meter_full_scale_marker(const meter_horizontal_frame& f, meter_band band) {
    if (f.clip_length == 0.0) {
        return;
    }
    meter_fill_solid(f.canvas, meter_fetch_color(f.x, meter_symbols.overloadcolor),
                     {f.along.clip_start, band.start, f.clip_length, band.thickness});
}
