// Paint recorders and the thread's current paint.
#include <atomic>
#include <utility>

#include "graphics/recording.hpp"

namespace minihost::detail {

namespace {

thread_local PaintRecorder* current_recorder = nullptr;
thread_local pvk_graphics* current_graphics = nullptr;
// Starts at 1 because a pattern made outside a paint keeps serial 0, which must never match a real
// paint.
std::atomic<uint64_t> next_serial{1};

}  // namespace

// The view points at this object's own graphics_, so the recorder must stay at one address.
// previous_ takes the outer recorder before the body replaces it.
PaintRecorder::PaintRecorder(View view)
    : graphics_{}, view_{view, &graphics_}, previous_(current_recorder) {
    // Relaxed order is enough, since the counter only has to hand out distinct numbers.
    graphics_.serial = next_serial.fetch_add(1, std::memory_order_relaxed);
    current_recorder = this;
    current_graphics = &graphics_;
}

// Paints on one thread must end in reverse order of their start, because each puts back the
// recorder it found.
PaintRecorder::~PaintRecorder() {
    current_recorder = previous_;
    current_graphics = previous_ != nullptr ? previous_->view()->graphics : nullptr;
}

// Empties the list for further recording. The serial and the pattern count stay, so patterns made
// afterwards still belong to this paint and go on with the next number.
Painting PaintRecorder::take(pvk_rect rect) {
    Painting painting;
    painting.rect = rect;
    painting.ops = std::move(graphics_.ops);
    graphics_.ops.clear();
    return painting;
}

View view_kind(const pvk_patcherview* view) {
    return view != nullptr ? view->view : View::patching;
}

pvk_graphics* current_paint_graphics() { return current_graphics; }

}  // namespace minihost::detail

namespace minihost {

const char* op_name(GraphicsOp::Kind kind) {
    switch (kind) {
        case GraphicsOp::Kind::set_source_jrgba:
            return "set_source_jrgba";
        case GraphicsOp::Kind::rectangle_fill_fast:
            return "rectangle_fill_fast";
        case GraphicsOp::Kind::pattern_create_linear:
            return "pattern_create_linear";
        case GraphicsOp::Kind::pattern_add_color_stop_rgba:
            return "pattern_add_color_stop_rgba";
        case GraphicsOp::Kind::set_source:
            return "set_source";
        case GraphicsOp::Kind::rectangle:
            return "rectangle";
        case GraphicsOp::Kind::fill:
            return "fill";
        case GraphicsOp::Kind::pattern_destroy:
            return "pattern_destroy";
    }
    return "unknown";
}

}  // namespace minihost
