// The host's graphics operations: each call on a paint's context is recorded
// in order. Gradients are made without a context, so they record into the
// paint current on the calling thread. Calls on null contexts are ignored;
// patterns are known to the object table from creation to destruction, and
// calls on any other pointer are refused.
#include "graphics/recording.hpp"
#include "host_calls.hpp"

using minihost::GraphicsOp;
using Kind = minihost::GraphicsOp::Kind;

namespace {

using minihost::detail::called_from;
using minihost::detail::ObjectKind;
using minihost::detail::paint_thread;

void record(pvk_graphics* g, Kind kind, std::array<double, 4> values = {}, double offset = 0,
            int pattern = -1) {
    if (g == nullptr) {
        return;
    }
    g->ops.push_back(GraphicsOp{kind, values, offset, pattern});
}

// A live pattern, or null with `call` refused.
pvk_pattern* live_pattern(const char* call, const pvk_pattern* p) {
    return minihost::detail::object_for<pvk_pattern>(call, p, ObjectKind::pattern, "a pattern");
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
    if (!called_from("patcherview_get_jgraphics", paint_thread)) {
        return nullptr;
    }
    return view != nullptr ? view->graphics : nullptr;
}

void jgraphics_set_source_jrgba(pvk_graphics* g, const pvk_rgba* c) {
    if (!called_from("jgraphics_set_source_jrgba", paint_thread) || c == nullptr) {
        return;
    }
    record(g, Kind::set_source_jrgba, {c->red, c->green, c->blue, c->alpha});
}

void jgraphics_rectangle_fill_fast(pvk_graphics* g, double x, double y, double width,
                                   double height) {
    if (!called_from("jgraphics_rectangle_fill_fast", paint_thread)) {
        return;
    }
    record(g, Kind::rectangle_fill_fast, {x, y, width, height});
}

void jgraphics_rectangle(pvk_graphics* g, double x, double y, double width, double height) {
    if (!called_from("jgraphics_rectangle", paint_thread)) {
        return;
    }
    record(g, Kind::rectangle, {x, y, width, height});
}

void jgraphics_fill(pvk_graphics* g) {
    if (called_from("jgraphics_fill", paint_thread)) {
        record(g, Kind::fill);
    }
}

pvk_pattern* jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2) {
    if (!called_from("jgraphics_pattern_create_linear", paint_thread)) {
        return nullptr;
    }
    auto* p = new pvk_pattern{};
    minihost::detail::objects().add(p, ObjectKind::pattern, p);
    if (pvk_graphics* g = minihost::detail::current_paint_graphics()) {
        p->paint_serial = g->serial;
        p->id = g->patterns_made++;
        record(g, Kind::pattern_create_linear, {x1, y1, x2, y2}, 0, p->id);
    }
    return p;
}

void jgraphics_pattern_add_color_stop_rgba(pvk_pattern* p, double offset, double red, double green,
                                           double blue, double alpha) {
    const char* call = "jgraphics_pattern_add_color_stop_rgba";
    if (!called_from(call, paint_thread) || live_pattern(call, p) == nullptr) {
        return;
    }
    if (pvk_graphics* g = paint_of(p)) {
        record(g, Kind::pattern_add_color_stop_rgba, {red, green, blue, alpha}, offset, p->id);
    }
}

void jgraphics_set_source(pvk_graphics* g, pvk_pattern* p) {
    const char* call = "jgraphics_set_source";
    if (!called_from(call, paint_thread) || live_pattern(call, p) == nullptr) {
        return;
    }
    record(g, Kind::set_source, {}, 0, pattern_in(g, p));
}

void jgraphics_pattern_destroy(pvk_pattern* p) {
    const char* call = "jgraphics_pattern_destroy";
    if (p == nullptr || !called_from(call, paint_thread)) {
        return;
    }
    if (!minihost::detail::objects().remove(p, ObjectKind::pattern)) {
        minihost::detail::refuse(call, minihost::detail::not_a("a pattern", p));
        return;
    }
    if (pvk_graphics* g = paint_of(p)) {
        record(g, Kind::pattern_destroy, {}, 0, p->id);
    }
    delete p;
}

}  // extern "C"
