// The host's graphics operations: each call on a paint's context is recorded
// in order. Gradients are made without a context, so they record into the
// paint current on the calling thread. Calls on null contexts or patterns
// are ignored.
#include "graphics/recording.hpp"

using minihost::GraphicsOp;
using Kind = minihost::GraphicsOp::Kind;

namespace {

void record(pvk_graphics* g, Kind kind, std::array<double, 4> values = {}, double offset = 0,
            int pattern = -1) {
    if (g == nullptr) {
        return;
    }
    g->ops.push_back(GraphicsOp{kind, values, offset, pattern});
}

// The paint a pattern was made in, if that paint is still current here.
pvk_graphics* paint_of(const pvk_pattern* p) {
    pvk_graphics* g = minihost::detail::current_paint_graphics();
    if (p == nullptr || g == nullptr || p->paint_serial != g->serial) {
        return nullptr;
    }
    return g;
}

// Number of a pattern within the paint `g`; -1 for one of another paint.
int pattern_in(const pvk_graphics* g, const pvk_pattern* p) {
    return p != nullptr && g != nullptr && p->paint_serial == g->serial ? p->id : -1;
}

}  // namespace

extern "C" {

pvk_graphics* patcherview_get_jgraphics(pvk_patcherview* view) {
    return view != nullptr ? view->graphics : nullptr;
}

void jgraphics_set_source_jrgba(pvk_graphics* g, const pvk_rgba* c) {
    if (c == nullptr) {
        return;
    }
    record(g, Kind::set_source_jrgba, {c->red, c->green, c->blue, c->alpha});
}

void jgraphics_rectangle_fill_fast(pvk_graphics* g, double x, double y, double width,
                                   double height) {
    record(g, Kind::rectangle_fill_fast, {x, y, width, height});
}

void jgraphics_rectangle(pvk_graphics* g, double x, double y, double width, double height) {
    record(g, Kind::rectangle, {x, y, width, height});
}

void jgraphics_fill(pvk_graphics* g) { record(g, Kind::fill); }

pvk_pattern* jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2) {
    auto* p = new pvk_pattern{};
    if (pvk_graphics* g = minihost::detail::current_paint_graphics()) {
        p->paint_serial = g->serial;
        p->id = g->patterns_made++;
        record(g, Kind::pattern_create_linear, {x1, y1, x2, y2}, 0, p->id);
    }
    return p;
}

void jgraphics_pattern_add_color_stop_rgba(pvk_pattern* p, double offset, double red, double green,
                                           double blue, double alpha) {
    if (pvk_graphics* g = paint_of(p)) {
        record(g, Kind::pattern_add_color_stop_rgba, {red, green, blue, alpha}, offset, p->id);
    }
}

void jgraphics_set_source(pvk_graphics* g, pvk_pattern* p) {
    if (p == nullptr) {
        return;
    }
    record(g, Kind::set_source, {}, 0, pattern_in(g, p));
}

void jgraphics_pattern_destroy(pvk_pattern* p) {
    if (p == nullptr) {
        return;
    }
    if (pvk_graphics* g = paint_of(p)) {
        record(g, Kind::pattern_destroy, {}, 0, p->id);
    }
    delete p;
}

}  // extern "C"
