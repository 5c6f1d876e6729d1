// Replaying recorded paintings through cairo. Builds without cairo keep the
// same interface and say that they cannot render.
#include <algorithm>
#include <cmath>
#include <map>

#include "graphics/recording.hpp"

#if defined(MINIHOST_HAVE_CAIRO)
#include <cairo.h>
#endif

namespace minihost {

#if defined(MINIHOST_HAVE_CAIRO)

namespace {

// Largest image side cairo makes.
constexpr double max_image_side = 32767.0;
// Coordinates beyond this leave cairo's fixed-point range; a rectangle is cut
// to it, which changes nothing visible on any image.
constexpr double max_coordinate = 1 << 22;

// NaN needs its own test because clamp would let it through. Infinities end at the limit, plus or
// minus 4194304.
double coordinate(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, -max_coordinate, max_coordinate);
}

double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Cuts the two corners, not the width and height, so an edge within range stays in place. With x
// -5000000 and width 5000100 the right edge is 100: x becomes -4194304 and the width 4194404.
// Cutting the width itself would move that edge to 0.
void add_rectangle(cairo_t* cr, const std::array<double, 4>& r) {
    const double x0 = coordinate(r[0]);
    const double y0 = coordinate(r[1]);
    const double x1 = coordinate(r[0] + r[2]);
    const double y1 = coordinate(r[1] + r[3]);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
}

// Replays the ops; patterns live in `patterns` from create to destroy.
void replay(const Painting& painting, cairo_t* cr, std::map<int, cairo_pattern_t*>& patterns) {
    for (const GraphicsOp& op : painting.ops) {
        const auto& v = op.values;
        switch (op.kind) {
            case GraphicsOp::Kind::set_source_jrgba:
                cairo_set_source_rgba(cr, unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
                break;
            case GraphicsOp::Kind::rectangle_fill_fast:
                // Drops rectangles still waiting for a fill, which would otherwise be painted
                // along with this one.
                cairo_new_path(cr);
                add_rectangle(cr, v);
                cairo_fill(cr);
                break;
            case GraphicsOp::Kind::rectangle:
                // Only extends the path; a later fill paints all rectangles gathered so far and
                // empties the path.
                add_rectangle(cr, v);
                break;
            case GraphicsOp::Kind::fill:
                cairo_fill(cr);
                break;
            case GraphicsOp::Kind::pattern_create_linear: {
                cairo_pattern_t* p = cairo_pattern_create_linear(
                    coordinate(v[0]), coordinate(v[1]), coordinate(v[2]), coordinate(v[3]));
                // The map holds one reference per pattern number. When a number is created again,
                // the earlier pattern is released before the new one takes its place.
                auto [it, fresh] = patterns.emplace(op.pattern, p);
                if (!fresh) {
                    cairo_pattern_destroy(it->second);
                    it->second = p;
                }
                break;
            }
            case GraphicsOp::Kind::pattern_add_color_stop_rgba:
                if (auto it = patterns.find(op.pattern); it != patterns.end()) {
                    cairo_pattern_add_color_stop_rgba(it->second, unit(op.offset), unit(v[0]),
                                                      unit(v[1]), unit(v[2]), unit(v[3]));
                }
                break;
            case GraphicsOp::Kind::set_source:
                // Cairo takes its own reference to the source, so a pattern_destroy that follows
                // does not spoil later fills. An unknown number leaves the current source in
                // force.
                if (auto it = patterns.find(op.pattern); it != patterns.end()) {
                    cairo_set_source(cr, it->second);
                }
                break;
            case GraphicsOp::Kind::pattern_destroy:
                if (auto it = patterns.find(op.pattern); it != patterns.end()) {
                    cairo_pattern_destroy(it->second);
                    patterns.erase(it);
                }
                break;
        }
    }
}

// The negated test also catches NaN, so zero, negative and NaN sizes give 1, the smallest image.
// Fractions round up: 100.2 gives 101. The caller has to rule out sizes too large for an int
// first.
int image_side(double size) {
    if (!(size > 1.0)) {
        return 1;
    }
    return static_cast<int>(std::ceil(size));
}

}  // namespace

bool can_render() { return true; }

// Leaves the caller's drawing state as it was, except that the current path is lost. A cairo error
// stays with its context, so one from before this call also makes the result false.
bool render(const Painting& painting, void* cairo_context) {
    auto* cr = static_cast<cairo_t*>(cairo_context);
    if (cr == nullptr) {
        return false;
    }
    cairo_save(cr);
    cairo_new_path(cr);
    std::map<int, cairo_pattern_t*> patterns;
    replay(painting, cr, patterns);
    // Releases patterns that the painting created but did not destroy.
    for (auto& entry : patterns) {
        cairo_pattern_destroy(entry.second);
    }
    // The path is not part of what cairo_save keeps, so it has to be cleared by hand.
    cairo_new_path(cr);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Paints the backdrop, replays the painting over it and writes the file. The error text is set
// only on failure.
bool write_png(const Painting& painting, const std::string& path, std::string& error,
               pvk_rgba backdrop) {
    const double w = painting.rect.width;
    const double h = painting.rect.height;
    if (w > max_image_side || h > max_image_side) {
        error = "cannot render " + path + ": the box is larger than " +
                std::to_string(static_cast<int>(max_image_side)) + " pixels";
        return false;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image_side(w), image_side(h));
    cairo_t* cr = cairo_create(surface);
    // SOURCE stores the backdrop's alpha as given; OVER is set again afterwards so that the
    // painting blends with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, unit(backdrop.red), unit(backdrop.green), unit(backdrop.blue),
                          unit(backdrop.alpha));
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const bool rendered = render(painting, cr);
    // Has to be read before the context is destroyed. A surface that could not be made shows up
    // here too, since a context created on it carries the error.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png(surface, path.c_str());
    }
    cairo_surface_destroy(surface);
    if (!rendered || status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

#else

// Lets callers find out beforehand that render and write_png will fail in this build.
bool can_render() { return false; }

bool render(const Painting&, void*) { return false; }

bool write_png(const Painting&, const std::string& path, std::string& error, pvk_rgba) {
    error = "cannot write " + path + ": this build renders no images (no cairo)";
    return false;
}

#endif

}  // namespace minihost
