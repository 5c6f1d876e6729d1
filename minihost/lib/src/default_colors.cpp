// The host's colour scheme: default colours by index, their dynamic-colour
// names, and the set accessor colour attributes share.
#include <algorithm>
#include <cmath>

#include "attribute.hpp"
#include "host_calls.hpp"

namespace {

struct SchemeColor {
    int64_t index;
    const char* rgba;
    const char* dynamic_name;
};

// The indices classes ask for; 24 is the dark background of boxes that draw
// their own content.
constexpr SchemeColor scheme_colors[] = {
    {0, "0.92549 0.92549 0.92549 1.", "scheme_text"},
    {1, "0.156863 0.160784 0.164706 1.", "scheme_box_fill"},
    {2, "0.368627 0.376471 0.384314 1.", "scheme_box_border"},
    {3, "0.313725 0.627451 0.862745 1.", "scheme_accent"},
    {4, "0.545098 0.678431 0.85098 0.5", "scheme_selection"},
    {5, "0.215686 0.219608 0.223529 1.", "scheme_patcher_background"},
    {24, "0.2 0.2 0.2 1.", "scheme_control_background"},
    {25, "0.8 0.8 0.8 1.", "scheme_control_foreground"},
};

// An index outside the scheme: opaque black, and no dynamic colour.
constexpr SchemeColor unknown_color{-1, "0. 0. 0. 1.", ""};

const SchemeColor& scheme_color(int64_t index) {
    for (const SchemeColor& c : scheme_colors) {
        if (c.index == index) {
            return c;
        }
    }
    return unknown_color;
}

double color_part(const pvk_atom& a) {
    const double v = atom_getfloat(&a);
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

}  // namespace

extern "C" {

const char* zell_default_color_rgbastring(int64_t index) { return scheme_color(index).rgba; }

const char* zell_default_dynamic_color_string(int64_t index) {
    return scheme_color(index).dynamic_name;
}

pvk_err jgraphics_attr_setrgba(void* x, pvk_object* attr, int64_t argc, pvk_atom* argv) {
    const char* call = "jgraphics_attr_setrgba";
    const auto* a = minihost::detail::object_for<minihost::detail::Attribute>(
        call, attr, minihost::detail::ObjectKind::attribute, "an attribute");
    if (a == nullptr) {
        return PVK_ERR_INVALID_PTR;
    }
    if (x == nullptr || argv == nullptr) {
        minihost::detail::refuse(call, x == nullptr ? "no instance" : "no values");
        return PVK_ERR_INVALID_PTR;
    }
    // Red, green and blue are needed; a missing alpha is opaque.
    if (argc < 3) {
        minihost::detail::refuse(call, "a colour needs red, green and blue");
        return PVK_ERR_GENERIC;
    }
    minihost::Atoms rgba{minihost::float_atom(color_part(argv[0])),
                         minihost::float_atom(color_part(argv[1])),
                         minihost::float_atom(color_part(argv[2])),
                         minihost::float_atom(argc > 3 ? color_part(argv[3]) : 1.0)};
    return minihost::detail::attribute_store(x, *a, rgba);
}

}  // extern "C"
