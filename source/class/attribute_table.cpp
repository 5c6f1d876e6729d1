/*
 * Registers the meter's attributes on a class, backed by fields of meter_object that are located
 * by byte offset. The add functions create an attribute first and then attach properties by name,
 * since those calls look it up on the class. The final function fixes the registration order and
 * brackets the colour and appearance groups in sticky categories. That order matters: slidercolor
 * is cloned from the bgcolor already registered.
 */
#include "class/attribute_table.h"

#include <cstddef>
#include <cstdint>

#include "class/attribute_properties.h"
#include "class/attribute_setters.h"
#include "class/host_routine.h"
#include "class/meter_object.h"

namespace {

// Host colour index of the default background.
constexpr int64_t background_color_index = 24;

// The host receives only an offset and a type name, so the type text given with a field must agree
// with that field's declaration in meter_object. The cast is there because offsetof yields an
// unsigned size and the helpers take int64_t.
#define METER_FIELD(name) static_cast<int64_t>(offsetof(meter_object, name))

void add_active(pvk_class* c) {
    add_field_attribute(c, "active", "char", METER_FIELD(active));
    set_own_type_property(c, "active", "default", "1");
    set_long_property(c, "active", "paint", "1");
    set_symbol_property(c, "active", "style", "onoff");
    set_label(c, "active", "Enabled");
    // This attribute is added before a sticky category begins, so it names its own. The text is
    // translated first and then parsed as a symbol.
    set_symbol_property(c, "active", "category", str_tr("Behavior"));
}

// A colour attribute: four float64 values written through the host's colour
// setter.
void add_color_field(pvk_class* c, const char* name, int64_t offset) {
    // The offset must point at four consecutive doubles in red, green, blue, alpha order, because
    // the host's setter writes them as one colour.
    pvk_object* attr = add_array_attribute(c, name, "float64", 4, offset);
    install_setter(attr, as_method(&jgraphics_attr_setrgba));
}

void add_bgcolor(pvk_class* c) {
    add_color_field(c, "bgcolor", METER_FIELD(bgcolor));
    set_long_property(c, "bgcolor", "paint", "1");
    set_symbol_property(c, "bgcolor", "style", "rgba");
    set_label(c, "bgcolor", "Background color");
    // The default colour is asked of the host rather than written here. This text and the dynamic
    // colour name below use the same index, so changing background_color_index moves both
    // together.
    set_own_type_property(c, "bgcolor", "defaultname",
                          zell_default_color_rgbastring(background_color_index));
    set_long_property(c, "bgcolor", "save", "1");
    set_long_property(c, "bgcolor", "paint", "1");
    set_symbol_property(c, "bgcolor", "dynamiccolor_default",
                        zell_default_dynamic_color_string(background_color_index));
    // Only bgcolor is set up for dynamic colours; the zone colours have fixed default text.
    class_attr_dynamiccolor_init(c, gensym("bgcolor"), 1);
}

// A second name for bgcolor, kept for older patches: a copy of its attribute
// object, hidden from the user.
void add_slidercolor(pvk_class* c) {
    // bgcolor has to be on the class by now, as the copy starts from what this lookup returns.
    pvk_object* copy = object_clone(class_attr_get(c, gensym("bgcolor")));
    object_method_imp(copy, gensym("setname"), gensym("slidercolor"), nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr);
    // Added only after the rename: otherwise a second attribute called bgcolor would be
    // registered, and the property calls below could not find "slidercolor".
    class_addattr(c, copy);
    set_symbol_property(c, "slidercolor", "alias", "bgcolor");
    set_long_property(c, "slidercolor", "invisible", "1");
    // Set after the copy was made, so the copy has no order of its own.
    set_long_property(c, "bgcolor", "order", "1");
}

// One row of the zone colour table. Even the order is text, because set_long_property parses its
// value: "2" becomes the integer 2.
struct zone_color {
    const char* name;
    int64_t offset;
    const char* label;
    const char* defaultname;
    const char* order;
};

void add_zone_colors(pvk_class* c) {
    // The order values run from 2 to 7, continuing after the 1 given to bgcolor. Rows are
    // registered in the sequence written, so a new colour needs a row here, a free order number
    // and a field of four doubles.
    const zone_color colors[] = {
        {"inactivecoldcolor", METER_FIELD(inactivecoldcolor), "Inactive Cold Signal Color",
         "0.509804 0.509804 0.509804 1.", "2"},
        {"inactivewarmcolor", METER_FIELD(inactivewarmcolor), "Inactive Warm Signal Color",
         "0.584314 0.584314 0.584314 1.", "3"},
        {"coldcolor", METER_FIELD(coldcolor), "Cold Signal Color", "0.047059 0.972549 0.392157 1.",
         "4"},
        {"warmcolor", METER_FIELD(warmcolor), "Warm Signal Color", "0.764706 0.972549 0.392157 1.",
         "5"},
        {"hotcolor", METER_FIELD(hotcolor), "Warning Signal Color", "1. 0.756863 0.039216 1.", "6"},
        {"overloadcolor", METER_FIELD(overloadcolor), "Overload Signal Color",
         "1. 0.039216 0.039216 1.", "7"},
    };
    for (const zone_color& color : colors) {
        add_color_field(c, color.name, color.offset);
        set_long_property(c, color.name, "paint", "1");
        set_symbol_property(c, color.name, "style", "rgba");
        set_label(c, color.name, color.label);
        // Parsed with the attribute's float64 type, so "1. 0.039216 0.039216 1." becomes the four
        // components of one colour.
        set_own_type_property(c, color.name, "defaultname", color.defaultname);
        set_long_property(c, color.name, "save", "1");
        set_long_property(c, color.name, "paint", "1");
        set_long_property(c, color.name, "order", color.order);
    }
}

void add_appearance(pvk_class* c) {
    pvk_object* orientation =
        add_field_attribute(c, "orientation", "char", METER_FIELD(orientation));
    // Without this accessor a new value would land in the field but the box would keep its old
    // width and height.
    install_setter(orientation, as_method(&meter_set_orientation));
    set_own_type_property(c, "orientation", "default", "0");
    set_long_property(c, "orientation", "save", "1");
    set_long_property(c, "orientation", "paint", "1");
    set_symbol_property(c, "orientation", "style", "enumindex");
    // The position of a word is the value it stands for: 0 is Vertical and 1 is Horizontal,
    // matching orientation_from_long. Reordering the words would mislabel saved values.
    set_atom_property(c, "orientation", "enumvals", "Vertical Horizontal");
    set_label(c, "orientation", "Orientation");

    pvk_object* interval = add_field_attribute(c, "interval", "long", METER_FIELD(interval));
    set_own_type_property(c, "interval", "default", "20");
    set_long_property(c, "interval", "save", "1");
    set_label(c, "interval", "Maximum Refresh Interval in Milliseconds");
    // The last two arguments switch on both bounds: 5 is raised to 10 and 5000 is lowered to 2000.
    // meter_set_mode uses this field as its clock delay.
    attr_addfilter_clip(interval, 10, 2000, 1, 1);

    pvk_object* display_range =
        add_array_attribute(c, "display_range", "float64", 2, METER_FIELD(display_range));
    install_setter(display_range, as_method(&meter_set_display_range));
    // Both defaults lie within the ranges the accessor enforces, -116 to -12 and 3 to 32, so it
    // would store them unchanged.
    set_own_type_property(c, "display_range", "default", "-70. 6.");
    set_long_property(c, "display_range", "save", "1");
    set_long_property(c, "display_range", "paint", "1");
    set_label(c, "display_range", "Display Range (dB)");

    add_field_attribute(c, "clip_size", "char", METER_FIELD(clip_size));
    set_own_type_property(c, "clip_size", "default", "0");
    set_long_property(c, "clip_size", "save", "1");
    set_long_property(c, "clip_size", "paint", "1");
    set_symbol_property(c, "clip_size", "style", "enumindex");
    // The words stand for 0, 1 and 2, so the default of 0 is Normal.
    set_atom_property(c, "clip_size", "enumvals", "Normal Extended Disabled");
    set_label(c, "clip_size", "Clip Size");

    add_field_attribute(c, "drawpeakhold", "char", METER_FIELD(drawpeakhold));
    set_own_type_property(c, "drawpeakhold", "default", "1");
    set_long_property(c, "drawpeakhold", "save", "1");
    set_long_property(c, "drawpeakhold", "paint", "1");
    set_symbol_property(c, "drawpeakhold", "style", "onoff");
    set_label(c, "drawpeakhold", "Draw Peak Hold");
}

// Mode and its thresholds: without a category, and without "paint", since a
// change of them alone changes nothing on screen.
void add_reporting(pvk_class* c) {
    pvk_object* mode = add_field_attribute(c, "mode", "char", METER_FIELD(mode));
    // A plain write to the field would leave the former mode's clock in report_clock and the wrong
    // thresholds enabled.
    install_setter(mode, as_method(&meter_set_mode));
    set_own_type_property(c, "mode", "default", "0");
    set_long_property(c, "mode", "save", "1");
    set_symbol_property(c, "mode", "style", "enumindex");
    // Index 0 is deciBel and 1 is Linear, the two numbers meter_set_mode accepts.
    set_atom_property(c, "mode", "enumvals", "deciBel Linear");
    set_label(c, "mode", "Mode");

    pvk_object* threshold_db =
        add_field_attribute(c, "threshold_db", "float64", METER_FIELD(threshold_db));
    set_own_type_property(c, "threshold_db", "default", "1");
    set_long_property(c, "threshold_db", "save", "1");
    set_label(c, "threshold_db", "Redraw Threshold (dB)");
    // Only the lower bound is switched on, so the second 0 is not a maximum: -3 becomes 0 while 12
    // stays 12.
    attr_addfilter_clip(threshold_db, 0, 0, 1, 0);

    pvk_object* threshold_linear =
        add_field_attribute(c, "threshold_linear", "float64", METER_FIELD(threshold_linear));
    set_own_type_property(c, "threshold_linear", "default", "0.01");
    set_long_property(c, "threshold_linear", "save", "1");
    set_label(c, "threshold_linear", "Redraw Threshold (Linear)");
    attr_addfilter_clip(threshold_linear, 0, 0, 1, 0);

    // A running value rather than a setting, so it gets neither "default" nor "save".
    add_field_attribute(c, "level", "float64", METER_FIELD(level));
    set_long_property(c, "level", "invisible", "1");
}

#undef METER_FIELD

}  // namespace

// Each sticky category is closed before the next begins, and the second is closed before
// add_reporting, whose attributes would otherwise fall under "Appearance". A new attribute takes
// its category from where its call stands in this sequence.
void meter_add_attributes(pvk_class* c) {
    add_active(c);
    begin_sticky_category(c, "Color");
    add_bgcolor(c);
    add_slidercolor(c);
    add_zone_colors(c);
    end_sticky_category(c);
    begin_sticky_category(c, "Appearance");
    add_appearance(c);
    end_sticky_category(c);
    add_reporting(c);
}
