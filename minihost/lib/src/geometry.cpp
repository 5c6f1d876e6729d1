// Box geometry: the rectangles of the two views, size changes through the
// class's "oksize", and redraw requests.
#include <mutex>

#include "class_record.hpp"
#include "events.hpp"
#include "graphics/recording.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"

namespace minihost::detail {
namespace {

using OkSize = int64_t (*)(void*, pvk_rect*);

pvk_err get_size(const char* call, pvk_signal_box* b, View view, pvk_size* out) {
    if (!called_from(call, main_thread)) {
        return PVK_ERR_GENERIC;
    }
    HostBox* box = box_for(call, b);
    if (box == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (out == nullptr) {
        refuse(call, "no place for the size");
        return PVK_ERR_INVALID_PTR;
    }
    const pvk_rect r = box_rect(*box, view);
    *out = pvk_size{r.width, r.height};
    return PVK_ERR_NONE;
}

// Success means that the size was proposed. The class may settle on another one, so a caller that
// needs the result has to read it back.
pvk_err set_size(const char* call, pvk_signal_box* b, View view, const pvk_size* s) {
    if (!called_from(call, main_thread)) {
        return PVK_ERR_GENERIC;
    }
    HostBox* box = box_for(call, b);
    if (box == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (s == nullptr) {
        refuse(call, "no size");
        return PVK_ERR_INVALID_PTR;
    }
    propose_size(*box, view, s->width, s->height);
    return PVK_ERR_NONE;
}

}  // namespace

// The rectangle passed in supplies whatever the atoms do not. Atoms 10 20 over {0, 0, 100, 50}
// give {10, 20, 100, 50}. An atom that is no number keeps its part but still uses up its position,
// and atoms after the fourth are ignored.
pvk_rect rect_from(const Atoms* value, pvk_rect rect) {
    if (value == nullptr) {
        return rect;
    }
    double* parts[] = {&rect.x, &rect.y, &rect.width, &rect.height};
    for (size_t i = 0; i < 4 && i < value->size(); ++i) {
        const pvk_atom& a = (*value)[i];
        if (a.type == PVK_ARG_LONG || a.type == PVK_ARG_FLOAT) {
            *parts[i] = atom_getfloat(&a);
        }
    }
    return rect;
}

// Keep this order in step with rect_from, which reads the parts by position.
Atoms rect_atoms(const pvk_rect& rect) {
    return {float_atom(rect.x), float_atom(rect.y), float_atom(rect.width),
            float_atom(rect.height)};
}

// Returns a copy taken under the lock, so a reader on another thread gets no half-written
// rectangle.
pvk_rect box_rect(const HostBox& box, View view) {
    std::lock_guard lock(box.state);
    return view == View::patching ? box.patching : box.presentation;
}

void set_box_rect(HostBox& box, View view, const pvk_rect& rect) {
    std::lock_guard lock(box.state);
    (view == View::patching ? box.patching : box.presentation) = rect;
}

// The class's "oksize" edits the proposal in place and its return value is ignored. If it enforces
// a width of at least 40, proposing 10 by 20 stores 40 by 20. The whole rectangle is stored, so
// changes to x and y count too.
pvk_rect propose_size(HostBox& box, View view, double width, double height) {
    pvk_rect proposal = box_rect(box, view);
    proposal.width = width;
    proposal.height = height;
    if (const Method* oksize = find_method(*box.cls, gensym("oksize"))) {
        if (oksize->routine != nullptr) {
            // The box's lock is not held during this call, because the routine may ask for the
            // box's rectangle, which takes the same lock.
            reinterpret_cast<OkSize>(oksize->routine)(box.record, &proposal);
        }
    }
    set_box_rect(box, view, proposal);
    return proposal;
}

}  // namespace minihost::detail

using namespace minihost::detail;
using minihost::View;

extern "C" {

pvk_err jbox_get_patching_size(pvk_signal_box* b, pvk_size* out) {
    return get_size("jbox_get_patching_size", b, View::patching, out);
}

pvk_err jbox_set_patching_size(pvk_signal_box* b, const pvk_size* s) {
    return set_size("jbox_set_patching_size", b, View::patching, s);
}

pvk_err jbox_get_presentation_size(pvk_signal_box* b, pvk_size* out) {
    return get_size("jbox_get_presentation_size", b, View::presentation, out);
}

pvk_err jbox_set_presentation_size(pvk_signal_box* b, const pvk_size* s) {
    return set_size("jbox_set_presentation_size", b, View::presentation, s);
}

// Asks for the paint thread where the size calls ask for the main thread, and picks the rectangle
// by the kind of the view it is given.
pvk_err jbox_get_rect_for_view(pvk_object* box, pvk_patcherview* view, pvk_rect* out) {
    const char* call = "jbox_get_rect_for_view";
    if (!called_from(call, paint_thread)) {
        return PVK_ERR_GENERIC;
    }
    HostBox* host = box_for(call, box);
    if (host == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (out == nullptr) {
        refuse(call, "no place for the rectangle");
        return PVK_ERR_INVALID_PTR;
    }
    *out = box_rect(*host, view_kind(view));
    return PVK_ERR_NONE;
}

// Paints nothing itself: it emits an event and leaves the repainting to whoever receives it. The
// box is checked but not recorded in the event, where only the kind is set before emit adds the
// time.
void jbox_redraw(pvk_signal_box* b) {
    if (box_for("jbox_redraw", b) == nullptr) {
        return;
    }
    minihost::Event e{};
    e.kind = minihost::Event::Kind::redraw_box;
    emit(e);
}

}  // extern "C"
