// The graphics context and patcher view that a paint receives. A paint
// records every call in order; gradient patterns, which are made without a
// context, record into the paint that is current on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "minihost/graphics.hpp"
#include "minihost/minihost.hpp"

struct pvk_graphics {
    std::vector<minihost::GraphicsOp> ops;
    int patterns_made = 0;
    // Unique for the process: tells a pattern of this paint from one that a
    // finished paint left behind at the same address.
    uint64_t serial = 0;
};

// A gradient the module made; it belongs to the paint current when it was
// made (serial 0: none) and lives until jgraphics_pattern_destroy.
struct pvk_pattern {
    uint64_t paint_serial = 0;
    int id = -1;
};

struct pvk_patcherview {
    minihost::View view;
    pvk_graphics* graphics;
};

namespace minihost::detail {

// One paint of one view: current on its thread from construction to
// destruction.
class PaintRecorder {
public:
    explicit PaintRecorder(View view);
    ~PaintRecorder();
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    pvk_patcherview* view() { return &view_; }
    // The recorded calls, with the box rectangle the paint used.
    Painting take(pvk_rect rect);

private:
    pvk_graphics graphics_;
    pvk_patcherview view_;
    PaintRecorder* previous_;
};

// The view kind of a patcher view the host made; patching for null.
View view_kind(const pvk_patcherview* view);

// The graphics context of the paint current on this thread, or null.
pvk_graphics* current_paint_graphics();

}  // namespace minihost::detail
