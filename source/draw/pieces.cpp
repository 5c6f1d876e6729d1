// The fills, the zone colours, the frames and the pieces of both
// orientations.
#include "draw/draw.h"

namespace {

/* --------------------------------------------------------------- fills */

meter_rect inside(const meter_canvas& canvas, meter_rect r) {
    return meter_rect_inside(r, canvas.width, canvas.height);
}

void add_stop(pvk_pattern* p, double offset, const pvk_rgba& c) {
    jgraphics_pattern_add_color_stop_rgba(p, offset, c.red, c.green, c.blue, c.alpha);
}

/* ------------------------------------------------------------- colours */

// The colours at the base end of a bar, at its lit end for a fraction, and
// at the far end of a fully lit bar area, in the frame's look.
pvk_rgba base_color(meter_object* x, bool active) {
    return meter_fetch_color(x, active ? meter_symbols.coldcolor : meter_symbols.inactivecoldcolor);
}

// Only the active look blends from cold to warm by f. The inactive look ignores f and ends in
// inactivewarmcolor at any level.
pvk_rgba lit_color(meter_object* x, bool active, double f) {
    return active ? meter_lower_color(x, f) : meter_fetch_color(x, meter_symbols.inactivewarmcolor);
}

// The colour that lit_color reaches at fraction 1, fetched directly instead of mixed.
pvk_rgba far_color(meter_object* x, bool active) {
    return meter_fetch_color(x, active ? meter_symbols.warmcolor : meter_symbols.inactivewarmcolor);
}

// Layout and fills both work from these usable extents and not from the raw rectangle, so they
// agree on the size of the box.
meter_canvas canvas_of(pvk_graphics* g, const pvk_rect& rect) {
    return meter_canvas{g, meter_usable_extent(rect.width), meter_usable_extent(rect.height)};
}

/* ---------------------------------------------------------- horizontal */

// The ramps of horizontal bars start 2 pixels into the bar, whatever the
// box size.
constexpr double ramp_start_x = 2.0;

// Both ends of a horizontal ramp use this same y, so the colour changes only along x.
double middle_y(const meter_frame& f) { return f.canvas.height * 0.5; }

// Unlit length of a bar at fraction `level`, whole pixels.
double unlit_length(const meter_frame& f, double level) {
    // Rounding the unlit part down favours the lit part. For a bar length of 89 and level 0.75,
    // 22.25 becomes 22 and 67 pixels are lit.
    return meter_floor((1.0 - level) * f.horizontal.bar_length);
}

void draw_horizontal_background(const meter_frame& f, const meter_layout& layout) {
    // The margin comes off both sides, so the background covers just the span of the bands.
    const double across = f.canvas.height - 2.0 * layout.margin;
    meter_set_color(f.canvas, meter_fetch_color(f.x, meter_symbols.bgcolor));
    meter_fill_fast(f.canvas, {0.0, layout.margin, f.horizontal.bar_length, across});
    // meter_clip_length returns exactly 0.0 for a disabled clip area, so comparing for equality is
    // enough here and in the markers.
    if (f.clip_length != 0.0) {
        meter_fill_fast(f.canvas, {f.horizontal.clip_start, layout.margin, f.clip_length, across});
    }
}

void draw_horizontal_lower_bar(const meter_frame& f, meter_band band, double level) {
    const double k = unlit_length(f, level);
    const double bar_length = f.horizontal.bar_length;
    // The ramp is shifted 2 pixels right at both ends, so it is as long as the lit part. With bar
    // length 89 and k = 22 the fill covers 0 to 67 and the ramp runs from 2 to 69.
    meter_fill_gradient(f.canvas, {ramp_start_x, middle_y(f)}, base_color(f.x, f.active),
                        {bar_length + 2.0 - k, middle_y(f)}, lit_color(f.x, f.active, level),
                        {0.0, band.start, bar_length - k, band.thickness});
}

void draw_horizontal_full_bar(const meter_frame& f, meter_band band) {
    // This ramp ends at right_edge and not at the end of the bar. With bar length 89 and right
    // edge 99, the bar's last pixels are about 90% of the way from the base colour to the far
    // colour.
    meter_fill_gradient(f.canvas, {ramp_start_x, middle_y(f)}, base_color(f.x, f.active),
                        {f.horizontal.right_edge, middle_y(f)}, far_color(f.x, f.active),
                        {0.0, band.start, f.horizontal.bar_length, band.thickness});
}

void draw_horizontal_upper_bar(const meter_frame& f, meter_band band, double u) {
    const double clip_start = f.horizontal.clip_start;
    const double clip_end = f.horizontal.clip_end;
    // Holds clip_start plus the unlit length; it is not where the unlit part appears. With a clip
    // area of 90 to 99 and u = 1/3 it is 96, so the lit width is 99 - 96 = 3 and the fill covers
    // 90 to 93, growing from the left.
    const double unlit_start = (1.0 - u) * f.clip_length + clip_start;
    const double lit_width = clip_end - unlit_start;
    meter_fill_gradient(
        f.canvas, {clip_start, middle_y(f)}, meter_fetch_color(f.x, meter_symbols.hotcolor),
        {clip_start + clip_end - unlit_start, middle_y(f)}, meter_upper_color(f.x, u),
        {clip_start, band.start, lit_width, band.thickness});
}

void draw_horizontal_lower_marker(const meter_frame& f, meter_band band, double level) {
    // Uses the same rounded length as the lower bar, so at equal levels the marker touches the
    // bar's end. At level 1 it sits at bar_length, in the gap before the clip area.
    const double x = f.horizontal.bar_length - unlit_length(f, level);
    meter_fill_solid(f.canvas, lit_color(f.x, f.active, level),
                     {x, band.start, 1.0, band.thickness});
}

void draw_horizontal_upper_marker(const meter_frame& f, meter_band band, double u) {
    double x = meter_floor(u * f.clip_length + f.horizontal.clip_start);
    // Without a clip area every u lands on clip_start, one pixel beyond bar_length. Stepping back
    // puts the marker where a lower marker at level 1 goes: for a width of 100, x = 99 becomes 98.
    if (f.clip_length == 0.0) {
        x -= 1.0;
    }
    meter_fill_solid(f.canvas, meter_upper_color(f.x, u), {x, band.start, 1.0, band.thickness});
}

void draw_horizontal_full_scale_marker(const meter_frame& f, meter_band band) {
    if (f.clip_length == 0.0) {
        return;
    }
    meter_fill_solid(f.canvas, meter_fetch_color(f.x, meter_symbols.overloadcolor),
                     {f.horizontal.clip_start, band.start, f.clip_length, band.thickness});
}

/* ------------------------------------------------------------ vertical */

// The ramp of the lit clip area runs along x = 2.5, whatever the box size.
constexpr double clip_ramp_x = 2.5;

// The vertical counterpart of middle_y: a shared x makes the colour change only along y.
double middle_x(const meter_frame& f) { return f.canvas.width * 0.5; }

// Top of the lit part of the clip area at upper fraction u.
double clip_lit_top(const meter_frame& f, double u) {
    // The lit part hangs from the bottom edge: u = 0 gives the bottom, u = 1 the top. With a clip
    // area of 0 to 9, u = 1/3 gives 6, which lights 6 to 9.
    const meter_vertical_values& a = f.vertical;
    return a.clip_area_top + (a.clip_area_bottom - a.clip_area_top) * (1.0 - u);
}

void draw_vertical_background(const meter_frame& f, const meter_layout& layout) {
    const meter_vertical_values& a = f.vertical;
    const double across = f.canvas.width - 2.0 * layout.margin;
    meter_set_color(f.canvas, meter_fetch_color(f.x, meter_symbols.bgcolor));
    if (f.clip_length != 0.0) {
        meter_fill_fast(f.canvas, {layout.margin, a.clip_area_top, across,
                                   a.clip_area_bottom - a.clip_area_top});
    }
    // The row between clip_area_bottom and bar_area_top gets no background from either fill; with
    // clip length 9 that is 9 to 10.
    meter_fill_fast(f.canvas,
                    {layout.margin, a.bar_area_top, across, a.bar_area_bottom - a.bar_area_top});
}

void draw_vertical_lower_bar(const meter_frame& f, meter_band band, double level) {
    const meter_vertical_values& a = f.vertical;
    // Not snapped to whole pixels: the bar ends where the level does.
    const double k = (1.0 - level) * a.bar_length;
    // y grows downwards, so the lit end is the ramp's start and the base colour its end, the
    // reverse of horizontal bars. With a bar area of 10 to 100 and level 0.75, k is 22.5 and the
    // fill covers 32.5 to 100.
    meter_fill_gradient(f.canvas, {middle_x(f), a.bar_area_top + k},
                        lit_color(f.x, f.active, level), {middle_x(f), a.bar_area_bottom},
                        base_color(f.x, f.active),
                        {band.start, a.bar_area_top + k, band.thickness, a.bar_length - k});
}

void draw_vertical_full_bar(const meter_frame& f, meter_band band) {
    const meter_vertical_values& a = f.vertical;
    // Unlike the horizontal full bar, the ramp spans exactly the bar area, so the top edge reaches
    // the far colour.
    meter_fill_gradient(f.canvas, {middle_x(f), a.bar_area_top}, far_color(f.x, f.active),
                        {middle_x(f), a.bar_area_bottom}, base_color(f.x, f.active),
                        {band.start, a.bar_area_top, band.thickness, a.bar_length});
}

void draw_vertical_upper_bar(const meter_frame& f, meter_band band, double u) {
    const meter_vertical_values& a = f.vertical;
    const double top = clip_lit_top(f, u);
    // The ramp is as tall as the lit part, so hotcolor stays at the bottom of the clip area and
    // the colour for u at the lit edge.
    meter_fill_gradient(f.canvas, {clip_ramp_x, top}, meter_upper_color(f.x, u),
                        {clip_ramp_x, a.clip_area_bottom},
                        meter_fetch_color(f.x, meter_symbols.hotcolor),
                        {band.start, top, band.thickness, a.clip_area_bottom - top});
}

void draw_vertical_lower_marker(const meter_frame& f, meter_band band, double level) {
    const meter_vertical_values& a = f.vertical;
    // The marker is snapped to a whole row although the bar's end is not. With a bar area of 10 to
    // 100 and level 0.75, 32.5 becomes 32, and the marker covers the bar's edge.
    const double y = meter_floor((1.0 - level) * a.bar_length + a.bar_area_top);
    meter_fill_solid(f.canvas, lit_color(f.x, f.active, level),
                     {band.start, y, band.thickness, 1.0});
}

void draw_vertical_upper_marker(const meter_frame& f, meter_band band, double u) {
    double y = meter_floor(clip_lit_top(f, u));
    // Both clip edges are 0 in this case, so clip_lit_top gives 0 for every u, while the bar area
    // starts at 1.
    if (f.clip_length == 0.0) {
        y += 1.0;  // the top row of the bar area
    }
    meter_fill_solid(f.canvas, meter_upper_color(f.x, u), {band.start, y, band.thickness, 1.0});
}

void draw_vertical_full_scale_marker(const meter_frame& f, meter_band band) {
    if (f.clip_length == 0.0) {
        return;
    }
    // clip_area_bottom can serve as the height because the clip area starts at 0.
    meter_fill_solid(f.canvas, meter_fetch_color(f.x, meter_symbols.overloadcolor),
                     {band.start, 0.0, band.thickness, f.vertical.clip_area_bottom});
}

}  // namespace

/* --------------------------------------------------------------- fills */

void meter_set_color(const meter_canvas& canvas, const pvk_rgba& color) {
    // The source stays set for later meter_fill_fast calls, until a solid or gradient fill
    // replaces it.
    jgraphics_set_source_jrgba(canvas.g, &color);
}

void meter_fill_fast(const meter_canvas& canvas, meter_rect r) {
    const meter_rect b = inside(canvas, r);
    jgraphics_rectangle_fill_fast(canvas.g, b.x, b.y, b.width, b.height);
}

void meter_fill_solid(const meter_canvas& canvas, const pvk_rgba& color, meter_rect r) {
    const meter_rect b = inside(canvas, r);
    jgraphics_set_source_jrgba(canvas.g, &color);
    jgraphics_rectangle(canvas.g, b.x, b.y, b.width, b.height);
    jgraphics_fill(canvas.g);
}

void meter_fill_gradient(const meter_canvas& canvas, meter_point start, const pvk_rgba& start_color,
                         meter_point end, const pvk_rgba& end_color, meter_rect r) {
    // The ramp's points are not limited along with the rectangle, so a bar cut at the box edge
    // keeps its colours in place.
    const meter_rect b = inside(canvas, r);
    pvk_pattern* pattern = jgraphics_pattern_create_linear(start.x, start.y, end.x, end.y);
    add_stop(pattern, 0.0, start_color);
    add_stop(pattern, 1.0, end_color);
    jgraphics_set_source(canvas.g, pattern);
    jgraphics_rectangle(canvas.g, b.x, b.y, b.width, b.height);
    jgraphics_fill(canvas.g);
    // The pattern has to last until the fill has drawn from it.
    jgraphics_pattern_destroy(pattern);
}

/* ------------------------------------------------------------- colours */

pvk_rgba meter_mix_color(const pvk_rgba& from, const pvk_rgba& to, double f) {
    // f = 0 gives `from` exactly, while f = 1 can miss `to` by a rounding error. Nothing clamps f,
    // so values outside 0 to 1 go beyond the two colours. A component going from 0.2 to 0.6 is 0.4
    // at f = 0.5.
    return {(to.red - from.red) * f + from.red, (to.green - from.green) * f + from.green,
            (to.blue - from.blue) * f + from.blue, (to.alpha - from.alpha) * f + from.alpha};
}

pvk_rgba meter_fetch_color(meter_object* x, pvk_symbol* attr) {
    // Starts as transparent black, so the result is defined even if the host call writes no
    // colour.
    pvk_rgba color{0.0, 0.0, 0.0, 0.0};
    object_attr_getjrgba(x, attr, &color);
    return color;
}

pvk_rgba meter_lower_color(meter_object* x, double f) {
    const pvk_rgba warm = meter_fetch_color(x, meter_symbols.warmcolor);
    const pvk_rgba cold = meter_fetch_color(x, meter_symbols.coldcolor);
    return meter_mix_color(cold, warm, f);
}

pvk_rgba meter_upper_color(meter_object* x, double u) {
    const pvk_rgba hot = meter_fetch_color(x, meter_symbols.hotcolor);
    const pvk_rgba overload = meter_fetch_color(x, meter_symbols.overloadcolor);
    // Written from the overload end, so u = 1 gives overloadcolor exactly.
    return meter_mix_color(overload, hot, 1.0 - u);
}

/* -------------------------------------------------------------- frames */

meter_frame meter_make_horizontal_frame(meter_object* x, pvk_graphics* g, const pvk_rect& rect,
                                        const meter_paint_inputs& in) {
    const meter_canvas canvas = canvas_of(g, rect);
    const double clip_length = meter_clip_length(in.clip_size);
    // The vertical layout stays all zero here, so this frame only suits the horizontal pieces.
    // paint_meter picks frame and pieces by the same flag.
    return {x,  canvas,      meter_horizontal_layout(canvas.width, clip_length),
            {}, clip_length, in.active};
}

meter_frame meter_make_vertical_frame(meter_object* x, pvk_graphics* g, const pvk_rect& rect,
                                      const meter_paint_inputs& in) {
    const meter_canvas canvas = canvas_of(g, rect);
    const double clip_length = meter_clip_length(in.clip_size);
    const meter_vertical_values v = meter_vertical_layout(canvas.height, clip_length);
    // Kept in the instance as this paint's layout; only the painting thread
    // writes or reads them, so plain stores do.
    x->bar_area_top = v.bar_area_top;
    x->bar_area_bottom = v.bar_area_bottom;
    x->clip_area_top = v.clip_area_top;
    x->clip_area_bottom = v.clip_area_bottom;
    // The horizontal layout is left zero, so horizontal pieces would draw nothing useful from this
    // frame.
    return {x, canvas, {}, v, clip_length, in.active};
}

/* -------------------------------------------------------------- pieces */

const meter_pieces meter_horizontal_pieces{
    draw_horizontal_background,        draw_horizontal_lower_bar,    draw_horizontal_full_bar,
    draw_horizontal_upper_bar,         draw_horizontal_lower_marker, draw_horizontal_upper_marker,
    draw_horizontal_full_scale_marker,
};

// Entries are matched by position and must follow the same order as the horizontal table. Several
// have the same signature, such as the lower bar and the upper marker, so a swapped pair would
// still compile and draw the wrong piece.
const meter_pieces meter_vertical_pieces{
    draw_vertical_background,        draw_vertical_lower_bar,    draw_vertical_full_bar,
    draw_vertical_upper_bar,         draw_vertical_lower_marker, draw_vertical_upper_marker,
    draw_vertical_full_scale_marker,
};
