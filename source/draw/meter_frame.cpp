/*
 * Builds the frame that a paint hands to its pieces, and picks bar colours for the active or
 * inactive look. Both builders reduce the host rectangle to usable extents and take the clip
 * length from clip_size before they lay out the bars, since the layout depends on both.
 */
#include "draw/meter_frame.h"

#include "class/meter_object.h"
#include "class/module_values.h"
#include "draw/paint_inputs.h"
#include "draw/pixel_arithmetic.h"
#include "draw/zone_colors.h"

pvk_rgba meter_base_color(meter_object* x, bool active) {
    return meter_fetch_color(x, active ? meter_symbols.coldcolor : meter_symbols.inactivecoldcolor);
}

// The inactive look ignores f, so its lit end has the same colour at any level.
pvk_rgba meter_lit_color(meter_object* x, bool active, double f) {
    return active ? meter_lower_color(x, f) : meter_fetch_color(x, meter_symbols.inactivewarmcolor);
}

pvk_rgba meter_far_color(meter_object* x, bool active) {
    return meter_fetch_color(x, active ? meter_symbols.warmcolor : meter_symbols.inactivewarmcolor);
}

meter_horizontal_frame meter_make_horizontal_frame(meter_object* x, pvk_graphics* g,
                                                   const pvk_rect& rect,
                                                   const meter_paint_inputs& in) {
    const meter_canvas canvas{g, meter_usable_extent(rect.width), meter_usable_extent(rect.height)};
    const double clip_length = meter_clip_length(in.clip_size);
    // A usable width of 100 with clip length 9 gives right edge 99, bar area 0 to 89 and clip area
    // 90 to 99.
    return {x, canvas, meter_horizontal_layout(canvas.width, clip_length), clip_length, in.active};
}

meter_vertical_frame meter_make_vertical_frame(meter_object* x, pvk_graphics* g,
                                               const pvk_rect& rect, const meter_paint_inputs& in) {
    const meter_canvas canvas{g, meter_usable_extent(rect.width), meter_usable_extent(rect.height)};
    const double clip_length = meter_clip_length(in.clip_size);
    // A usable height of 100 with clip length 9 gives clip area 0 to 9 and bar area 10 to 100.
    const meter_vertical_values v = meter_vertical_layout(canvas.height, clip_length);
    // Kept in the instance as this paint's layout; only the painting thread
    // writes or reads them, so plain stores do.
    x->bar_area_top = v.bar_area_top;
    x->bar_area_bottom = v.bar_area_bottom;
    x->clip_area_top = v.clip_area_top;
    x->clip_area_bottom = v.clip_area_bottom;
    return {x, canvas, v, clip_length, in.active};
}
