/*
 * Limits each rectangle to the canvas box and passes it to the host's drawing calls. The host
 * context holds one current source, which is the state these functions share. meter_fill_fast
 * paints with whatever source is set, so meter_set_color has to come before it; the solid and
 * gradient fills set their own source and so replace the earlier one.
 */
#include "draw/meter_fills.h"

#include "draw/pixel_arithmetic.h"

namespace {

pvk_rect inside(const meter_canvas& canvas, pvk_rect r) {
    return meter_rect_inside(r, canvas.width, canvas.height);
}

void add_stop(pvk_pattern* p, double offset, const pvk_rgba& c) {
    jgraphics_pattern_add_color_stop_rgba(p, offset, c.red, c.green, c.blue, c.alpha);
}

}  // namespace

void meter_set_color(const meter_canvas& canvas, const pvk_rgba& color) {
    jgraphics_set_source_jrgba(canvas.g, &color);
}

void meter_fill_fast(const meter_canvas& canvas, pvk_rect r) {
    const pvk_rect b = inside(canvas, r);
    jgraphics_rectangle_fill_fast(canvas.g, b.x, b.y, b.width, b.height);
}

void meter_fill_solid(const meter_canvas& canvas, const pvk_rgba& color, pvk_rect r) {
    const pvk_rect b = inside(canvas, r);
    jgraphics_set_source_jrgba(canvas.g, &color);
    jgraphics_rectangle(canvas.g, b.x, b.y, b.width, b.height);
    jgraphics_fill(canvas.g);
}

void meter_fill_gradient(const meter_canvas& canvas, meter_point start, const pvk_rgba& start_color,
                         meter_point end, const pvk_rgba& end_color, pvk_rect r) {
    // Only the filled rectangle is limited to the box. The ramp's end points stay as given, so
    // limiting does not shift the colours.
    const pvk_rect b = inside(canvas, r);
    pvk_pattern* pattern = jgraphics_pattern_create_linear(start.x, start.y, end.x, end.y);
    add_stop(pattern, 0.0, start_color);
    add_stop(pattern, 1.0, end_color);
    jgraphics_set_source(canvas.g, pattern);
    jgraphics_rectangle(canvas.g, b.x, b.y, b.width, b.height);
    jgraphics_fill(canvas.g);
    // Released only now, because the fill above still draws from it.
    jgraphics_pattern_destroy(pattern);
}
