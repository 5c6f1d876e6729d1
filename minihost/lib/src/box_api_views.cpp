// minihost::Box and what the host asks of a box's views: painting, sizes,
// inlet and outlet descriptions, draw parameters, and the saved dictionary.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "box_state.hpp"
#include "graphics/recording.hpp"
#include "host_calls.hpp"

namespace minihost {
namespace {

using Paint = void (*)(void*, pvk_patcherview*);
using Assist = void (*)(void*, void*, int64_t, int64_t, char*);
using GetDrawParams = pvk_err (*)(void*, pvk_patcherview*, pvk_box_drawparams*);

// The routine of a message of the class, or null.
pvk_method routine_of(const detail::ClassRecord& c, const char* message) {
    const detail::Method* m = detail::find_method(c, gensym(message));
    return m != nullptr ? m->routine : nullptr;
}

}  // namespace

Painting Box::paint(View view) {
    detail::PaintRecorder recorder(view);
    if (pvk_method routine = routine_of(*state_->cls, "paint")) {
        const detail::ThreadRole role(detail::paint_thread);
        reinterpret_cast<Paint>(routine)(state_->record, recorder.view());
    }
    return recorder.take(detail::box_rect(*state_->box, view));
}

pvk_rect Box::resize(View view, double width, double height) {
    return detail::propose_size(*state_->box, view, width, height);
}

pvk_rect Box::rect(View view) const { return detail::box_rect(*state_->box, view); }

std::optional<std::string> Box::assist(int64_t kind, int64_t index) {
    pvk_method routine = routine_of(*state_->cls, "assist");
    if (routine == nullptr) {
        return std::nullopt;
    }
    // A buffer still all filler afterwards was not written.
    constexpr char filler = '\x01';
    std::array<char, PVK_ASSIST_TEXT_MAX> text;
    text.fill(filler);
    reinterpret_cast<Assist>(routine)(state_->record, state_->record, kind, index, text.data());
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == filler; })) {
        return std::nullopt;
    }
    text.back() = '\0';
    return std::string(text.data());
}

pvk_box_drawparams Box::drawparams() {
    // The host's own values, for what the box leaves alone.
    pvk_box_drawparams params{};
    params.border_size = 1.0f;
    params.border = pvk_rgba{0.0, 0.0, 0.0, 1.0};
    params.background = pvk_rgba{1.0, 1.0, 1.0, 1.0};
    if (pvk_method get = routine_of(*state_->cls, "getdrawparams")) {
        pvk_patcherview view{View::patching, nullptr};
        reinterpret_cast<GetDrawParams>(get)(state_->record, &view, &params);
    }
    return params;
}

Dictionary Box::save() {
    Dictionary saved;
    for (const detail::Attribute* attr : state_->cls->attributes) {
        // An alias saves nothing of its own; the rectangles come last.
        if (attr == nullptr || attr->name == nullptr || !detail::property_on(*attr, "save") ||
            detail::find_property(*attr, "alias") != nullptr || detail::is_box_rect(*attr)) {
            continue;
        }
        Atoms value;
        if (detail::attribute_get(state_->record, *attr, value) == PVK_ERR_NONE) {
            saved.emplace_back(attr->name->name, std::move(value));
        }
    }
    saved.emplace_back("patching_rect", detail::rect_atoms(rect(View::patching)));
    saved.emplace_back("presentation_rect", detail::rect_atoms(rect(View::presentation)));
    return saved;
}

}  // namespace minihost
