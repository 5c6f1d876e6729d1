// The attributes of zell.meter~ as data: one row per attribute, in
// registration order, walked by one loop; and the set accessors of
// display_range, mode and orientation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/levels.h"
#include "meter.h"

namespace {

/* ------------------------------------------------------------- setters */

// In decibel mode the range and the decibel threshold apply, in linear mode
// the linear threshold.
void enable_mode_attributes(meter_object* x, uint8_t mode) {
    const int64_t linear = mode == mode_linear ? 1 : 0;
    object_attr_setdisabled(x, meter_symbols.display_range, linear);
    object_attr_setdisabled(x, meter_symbols.threshold_db, linear);
    object_attr_setdisabled(x, meter_symbols.threshold_linear, 1 - linear);
}

void swap_size(pvk_size& size) {
    const double width = size.width;
    size.width = size.height;
    size.height = width;
}

/* ---------------------------------------------------------------- rows */

// How a row's attribute comes to be.
enum class made_as : uint8_t {
    field,          // `size` values of `type` backed by the field at `offset`
    copy_of,        // a copy of the attribute named by `source`, renamed
    host_attribute  // the host's own attribute: only properties are set
};

// How a property's value is given.
enum class value_as : uint8_t {
    own_type,           // text parsed with the attribute's own type
    long_text,          // text parsed as "long"
    symbol_text,        // text parsed as "symbol"
    atom_text,          // text parsed as "atom" (enumvals: one value a word)
    label,              // the translated symbol of the text
    translated_symbol,  // the translation of the text, parsed as "symbol"
    default_color,      // the host's default colour text of `color_index`, own type
    dynamic_color,      // the host's dynamic-colour name of `color_index`, "symbol"
};

struct property_row {
    const char* name;
    value_as as;
    const char* text;
    // The attribute the property goes to, when not the row's own.
    const char* other_attribute = nullptr;
    // value_as::default_color and value_as::dynamic_color.
    int64_t color_index = 0;
};

struct clip_filter {
    bool present;
    double min;
    double max;
    int64_t usemin;
    int64_t usemax;
};

inline constexpr size_t max_properties = 8;

struct attribute_row {
    const char* name;
    const char* category;  // sticky category, or null for none
    made_as made;
    const char* type;  // made_as::field
    int64_t size;
    int64_t offset;
    const char* source;  // made_as::copy_of
    // Installed in place of the host's set accessor; null keeps the host's.
    pvk_method setter;
    property_row properties[max_properties];
    // Follows the properties.
    clip_filter filter;
    // Follows the properties: the colour follows the host's dynamic scheme.
    bool dynamic_color;
};

// Host colour index of the default background.
constexpr int64_t background_color_index = 24;

#define METER_FIELD(name) static_cast<int64_t>(offsetof(meter_object, name))

constexpr clip_filter no_filter{false, 0, 0, 0, 0};
// Thresholds are never negative; there is no upper bound.
constexpr clip_filter not_negative{true, 0, 0, 1, 0};

// A colour attribute: four float64 values written through the host's colour
// setter.
attribute_row color_row(const char* name, int64_t offset, const char* label,
                        const char* defaultname, const char* order) {
    return {name,
            "Color",
            made_as::field,
            "float64",
            4,
            offset,
            nullptr,
            as_method(&jgraphics_attr_setrgba),
            {
                {"paint", value_as::long_text, "1"},
                {"style", value_as::symbol_text, "rgba"},
                {"label", value_as::label, label},
                {"defaultname", value_as::own_type, defaultname},
                {"save", value_as::long_text, "1"},
                // "paint" again: setting a property twice keeps its first
                // place, so nothing shows it, but the class is made with the
                // very calls of every earlier build and the host sees them.
                {"paint", value_as::long_text, "1"},
                {"order", value_as::long_text, order},
            },
            no_filter,
            false};
}

/* -------------------------------------------------------------- helpers */

void* send_to_attribute(pvk_object* attr, const char* message, void* first, void* second) {
    return object_method_imp(attr, gensym(message), first, second, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
}

void install_setter(pvk_object* attr, pvk_method setter) {
    send_to_attribute(attr, "setmethod", gensym("get"), nullptr);
    send_to_attribute(attr, "setmethod", gensym("set"), reinterpret_cast<void*>(setter));
}

pvk_object* make_attribute(pvk_class* c, const attribute_row& row) {
    switch (row.made) {
        case made_as::field: {
            pvk_object* attr =
                row.size == 1
                    ? attr_offset_new(row.name, gensym(row.type), 0, nullptr, nullptr, row.offset)
                    : attr_offset_array_new(row.name, gensym(row.type), row.size, 0, nullptr,
                                            nullptr, 0, row.offset);
            class_addattr(c, attr);
            return attr;
        }
        case made_as::copy_of: {
            pvk_object* copy = object_clone(class_attr_get(c, gensym(row.source)));
            object_method_imp(copy, gensym("setname"), gensym(row.name), nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
            class_addattr(c, copy);
            return copy;
        }
        case made_as::host_attribute:
            break;
    }
    return nullptr;
}

void set_property(pvk_class* c, const char* attrname, const property_row& p) {
    switch (p.as) {
        case value_as::own_type: {
            pvk_object* attr = class_attr_get(c, gensym(attrname));
            auto* type =
                static_cast<pvk_symbol*>(send_to_attribute(attr, "gettype", nullptr, nullptr));
            class_attr_addattr_parse(c, attrname, p.name, type, 0, p.text);
            return;
        }
        case value_as::long_text:
            class_attr_addattr_parse(c, attrname, p.name, gensym("long"), 0, p.text);
            return;
        case value_as::symbol_text:
            class_attr_addattr_parse(c, attrname, p.name, gensym("symbol"), 0, p.text);
            return;
        case value_as::atom_text:
            class_attr_addattr_parse(c, attrname, p.name, gensym("atom"), 0, p.text);
            return;
        case value_as::label:
            class_attr_addattr_format(c, attrname, p.name, gensym("symbol"), 0, "s",
                                      gensym_tr(p.text));
            return;
        case value_as::translated_symbol:
            set_property(c, attrname, {p.name, value_as::symbol_text, str_tr(p.text)});
            return;
        case value_as::default_color:
            set_property(
                c, attrname,
                {p.name, value_as::own_type, zell_default_color_rgbastring(p.color_index)});
            return;
        case value_as::dynamic_color:
            set_property(
                c, attrname,
                {p.name, value_as::symbol_text, zell_default_dynamic_color_string(p.color_index)});
            return;
    }
}

bool same_text(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}

void begin_sticky_category(pvk_class* c, const char* text) {
    pvk_object* category = attribute_new_parse("category", nullptr, 0, text);
    class_sticky(c, gensym("sticky_attr"), gensym("category"), category);
}

void end_sticky_category(pvk_class* c) {
    class_sticky_clear(c, gensym("sticky_attr"), gensym("category"));
}

}  // namespace

/* ------------------------------------------------------------- setters */

pvk_err meter_set_display_range(meter_object* x, pvk_object* /*attr*/, int64_t argc,
                                pvk_atom* argv) {
    if (argc < 2 || argv == nullptr) {
        return 0;
    }
    store_shared(x->display_range[0], clamp_display_range_low(atom_getfloat(&argv[0])));
    store_shared(x->display_range[1], clamp_display_range_high(atom_getfloat(&argv[1])));
    return 0;
}

pvk_err meter_set_mode(meter_object* x, pvk_object* /*attr*/, int64_t argc, pvk_atom* argv) {
    if (argc < 1 || argv == nullptr) {
        return 0;
    }
    const auto mode = static_cast<uint8_t>(atom_getlong(&argv[0]) & 0xff);
    if (mode == load_shared(x->mode)) {
        return 0;
    }
    if (mode != mode_decibel && mode != mode_linear) {
        return 0;
    }
    store_shared(x->mode, mode);
    clock_unset(load_shared(x->report_clock));
    store_shared(x->report_clock, mode == mode_decibel ? x->db_clock : x->linear_clock);
    enable_mode_attributes(x, mode);
    if (sys_getdspobjdspstate(&x->box_header.header) != 0) {
        clock_delay(load_shared(x->report_clock), clamp_report_interval(load_shared(x->interval)));
    }
    return 0;
}

pvk_err meter_set_orientation(meter_object* x, pvk_object* /*attr*/, int64_t argc, pvk_atom* argv) {
    if (argc < 1 || argv == nullptr) {
        return 0;
    }
    const uint8_t orientation = orientation_from_long(atom_getlong(&argv[0]));
    const uint8_t before = load_shared(x->orientation);
    store_shared(x->orientation, orientation);
    if (orientation == before) {
        return 0;
    }
    // Turning the box swaps width and height in both views.
    pvk_size size{};
    jbox_get_patching_size(&x->box_header, &size);
    swap_size(size);
    jbox_set_patching_size(&x->box_header, &size);
    jbox_get_presentation_size(&x->box_header, &size);
    swap_size(size);
    jbox_set_presentation_size(&x->box_header, &size);
    return 0;
}

/* --------------------------------------------------------------- table */

void meter_add_attributes(pvk_class* c) {
    // Attribute fields, in the record; the layout fields (bar_area_top and
    // the like) have no row: only the host reads them, through the record.
    const attribute_row rows[] = {
        {"active",
         nullptr,
         made_as::field,
         "char",
         1,
         METER_FIELD(active),
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "1"},
             {"paint", value_as::long_text, "1"},
             {"style", value_as::symbol_text, "onoff"},
             {"label", value_as::label, "Enabled"},
             // Its own translated category, not a sticky one: the only
             // attribute of that category.
             {"category", value_as::translated_symbol, "Behavior"},
         },
         no_filter,
         false},
        {"bgcolor",
         "Color",
         made_as::field,
         "float64",
         4,
         METER_FIELD(bgcolor),
         nullptr,
         as_method(&jgraphics_attr_setrgba),
         {
             {"paint", value_as::long_text, "1"},
             {"style", value_as::symbol_text, "rgba"},
             {"label", value_as::label, "Background color"},
             {"defaultname", value_as::default_color, nullptr, nullptr, background_color_index},
             {"save", value_as::long_text, "1"},
             // The second "paint" of every colour row; see color_row.
             {"paint", value_as::long_text, "1"},
             {"dynamiccolor_default", value_as::dynamic_color, nullptr, nullptr,
              background_color_index},
         },
         no_filter,
         true},
        // A second name for bgcolor, kept for older patches: a copy of its
        // attribute object, hidden from the user. bgcolor's "order" is set
        // only after the copy was made, so the copy has no order of its own:
        // the row sets it on bgcolor, after its own properties.
        {"slidercolor",
         "Color",
         made_as::copy_of,
         nullptr,
         0,
         0,
         "bgcolor",
         nullptr,
         {
             {"alias", value_as::symbol_text, "bgcolor"},
             {"invisible", value_as::long_text, "1"},
             {"order", value_as::long_text, "1", "bgcolor"},
         },
         no_filter,
         false},
        color_row("inactivecoldcolor", METER_FIELD(inactivecoldcolor), "Inactive Cold Signal Color",
                  "0.509804 0.509804 0.509804 1.", "2"),
        color_row("inactivewarmcolor", METER_FIELD(inactivewarmcolor), "Inactive Warm Signal Color",
                  "0.584314 0.584314 0.584314 1.", "3"),
        color_row("coldcolor", METER_FIELD(coldcolor), "Cold Signal Color",
                  "0.047059 0.972549 0.392157 1.", "4"),
        color_row("warmcolor", METER_FIELD(warmcolor), "Warm Signal Color",
                  "0.764706 0.972549 0.392157 1.", "5"),
        color_row("hotcolor", METER_FIELD(hotcolor), "Warning Signal Color",
                  "1. 0.756863 0.039216 1.", "6"),
        color_row("overloadcolor", METER_FIELD(overloadcolor), "Overload Signal Color",
                  "1. 0.039216 0.039216 1.", "7"),
        {"orientation",
         "Appearance",
         made_as::field,
         "char",
         1,
         METER_FIELD(orientation),
         nullptr,
         as_method(&meter_set_orientation),
         {
             {"default", value_as::own_type, "0"},
             {"save", value_as::long_text, "1"},
             {"paint", value_as::long_text, "1"},
             {"style", value_as::symbol_text, "enumindex"},
             {"enumvals", value_as::atom_text, "Vertical Horizontal"},
             {"label", value_as::label, "Orientation"},
         },
         no_filter,
         false},
        {"interval",
         "Appearance",
         made_as::field,
         "long",
         1,
         METER_FIELD(interval),
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "20"},
             {"save", value_as::long_text, "1"},
             {"label", value_as::label, "Maximum Refresh Interval in Milliseconds"},
         },
         {true, 10, 2000, 1, 1},
         false},
        {"display_range",
         "Appearance",
         made_as::field,
         "float64",
         2,
         METER_FIELD(display_range),
         nullptr,
         as_method(&meter_set_display_range),
         {
             {"default", value_as::own_type, "-70. 6."},
             {"save", value_as::long_text, "1"},
             {"paint", value_as::long_text, "1"},
             {"label", value_as::label, "Display Range (dB)"},
         },
         no_filter,
         false},
        {"clip_size",
         "Appearance",
         made_as::field,
         "char",
         1,
         METER_FIELD(clip_size),
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "0"},
             {"save", value_as::long_text, "1"},
             {"paint", value_as::long_text, "1"},
             {"style", value_as::symbol_text, "enumindex"},
             {"enumvals", value_as::atom_text, "Normal Extended Disabled"},
             {"label", value_as::label, "Clip Size"},
         },
         no_filter,
         false},
        {"drawpeakhold",
         "Appearance",
         made_as::field,
         "char",
         1,
         METER_FIELD(drawpeakhold),
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "1"},
             {"save", value_as::long_text, "1"},
             {"paint", value_as::long_text, "1"},
             {"style", value_as::symbol_text, "onoff"},
             {"label", value_as::label, "Draw Peak Hold"},
         },
         no_filter,
         false},
        // Mode and its thresholds: without a category, and without "paint",
        // since a change of them alone changes nothing on screen.
        {"mode",
         nullptr,
         made_as::field,
         "char",
         1,
         METER_FIELD(mode),
         nullptr,
         as_method(&meter_set_mode),
         {
             {"default", value_as::own_type, "0"},
             {"save", value_as::long_text, "1"},
             {"style", value_as::symbol_text, "enumindex"},
             {"enumvals", value_as::atom_text, "deciBel Linear"},
             {"label", value_as::label, "Mode"},
         },
         no_filter,
         false},
        {"threshold_db",
         nullptr,
         made_as::field,
         "float64",
         1,
         METER_FIELD(threshold_db),
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "1"},
             {"save", value_as::long_text, "1"},
             {"label", value_as::label, "Redraw Threshold (dB)"},
         },
         not_negative,
         false},
        {"threshold_linear",
         nullptr,
         made_as::field,
         "float64",
         1,
         METER_FIELD(threshold_linear),
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "0.01"},
             {"save", value_as::long_text, "1"},
             {"label", value_as::label, "Redraw Threshold (Linear)"},
         },
         not_negative,
         false},
        // Written by the report ticks for the attribute's listeners; never
        // shown.
        {"level",
         nullptr,
         made_as::field,
         "float64",
         1,
         METER_FIELD(level),
         nullptr,
         nullptr,
         {
             {"invisible", value_as::long_text, "1"},
         },
         no_filter,
         false},
        // The host's own attribute: a new box is 5 wide and 100 high.
        {"patching_rect",
         nullptr,
         made_as::host_attribute,
         nullptr,
         0,
         0,
         nullptr,
         nullptr,
         {
             {"default", value_as::own_type, "0. 0. 5 100."},
         },
         no_filter,
         false},
    };

    const char* category = nullptr;
    for (const attribute_row& row : rows) {
        if (!same_text(row.category, category)) {
            if (category != nullptr) {
                end_sticky_category(c);
            }
            if (row.category != nullptr) {
                begin_sticky_category(c, row.category);
            }
            category = row.category;
        }
        pvk_object* attr = make_attribute(c, row);
        if (row.setter != nullptr) {
            install_setter(attr, row.setter);
        }
        for (const property_row& p : row.properties) {
            if (p.name == nullptr) {
                break;
            }
            set_property(c, p.other_attribute != nullptr ? p.other_attribute : row.name, p);
        }
        if (row.filter.present) {
            attr_addfilter_clip(attr, row.filter.min, row.filter.max, row.filter.usemin,
                                row.filter.usemax);
        }
        if (row.dynamic_color) {
            class_attr_dynamiccolor_init(c, gensym(row.name), 1);
        }
    }
    if (category != nullptr) {
        end_sticky_category(c);
    }
}

#undef METER_FIELD
