// minihost graphics: every call a painter makes on a graphics context is
// recorded in order; a recording can be replayed through cairo onto an image
// (where the build has cairo) and written as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "minihost/api.hpp"
#include "pavok.h"

namespace minihost {

// One graphics call. `values` holds what the call carries:
//   set_source_jrgba             rgba
//   rectangle_fill_fast          rect x, y, w, h
//   rectangle                    rect x, y, w, h
//   pattern_create_linear        from x, from y, to x, to y
//   pattern_add_color_stop_rgba  rgba, with `offset`
// `pattern` numbers the pattern a call refers to (create, add stop,
// set_source, destroy), counting from 0 within one painting.
struct GraphicsOp {
    enum class Kind {
        set_source_jrgba,
        rectangle_fill_fast,
        pattern_create_linear,
        pattern_add_color_stop_rgba,
        set_source,
        rectangle,
        fill,
        pattern_destroy,
    };
    Kind kind;
    std::array<double, 4> values{};
    double offset = 0;
    int pattern = -1;
};

MINIHOST_API const char* op_name(GraphicsOp::Kind kind);

struct Painting {
    pvk_rect rect{};  // the box rectangle of the painted view
    std::vector<GraphicsOp> ops;
};

// Whether this build renders through cairo.
MINIHOST_API bool can_render();

// Writes a painting as a PNG of the box's size (rounded up to whole pixels,
// at least 1 x 1), over `backdrop`. False and error when it cannot.
MINIHOST_API bool write_png(const Painting& painting, const std::string& path, std::string& error,
                            pvk_rgba backdrop = {0, 0, 0, 0});

// Replays a painting on a cairo context (a cairo_t*), in box-local
// coordinates from the context's current origin. False where the build has
// no cairo.
MINIHOST_API bool render(const Painting& painting, void* cairo_context);

}  // namespace minihost
