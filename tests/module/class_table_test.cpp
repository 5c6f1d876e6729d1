// The class as the host holds it after start-up: messages, attributes and
// their properties, and what they do to a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "meter_box.h"

namespace {

using meter_test::floats;
using meter_test::longs;
using meter_test::make_box;
using meter_test::record_of;

// The meter's own attributes, in registration order.
const std::vector<std::string> meter_attributes = {
    "active",       "bgcolor",          "slidercolor", "inactivecoldcolor", "inactivewarmcolor",
    "coldcolor",    "warmcolor",        "hotcolor",    "overloadcolor",     "orientation",
    "interval",     "display_range",    "clip_size",   "drawpeakhold",      "mode",
    "threshold_db", "threshold_linear", "level"};

// Returns the host's record by value, so each test reads its own copy. A missing class is reported
// through EXPECT because the ASSERT macros need a function returning void. The fallback is an
// empty ClassInfo, so a test then fails on its own checks instead of through an exception from
// value().
minihost::ClassInfo meter_class_info() {
    auto info = minihost::find_class("zell.meter~");
    EXPECT_TRUE(info.has_value());
    return info.value_or(minihost::ClassInfo{});
}

// The pointer aims into info.attributes and lasts only as long as that object, which is why
// callers keep the ClassInfo in a local and never pass a temporary. An unknown name gives null,
// and callers assert on that before reading any field.
const minihost::AttributeInfo* find_attribute(const minihost::ClassInfo& info,
                                              const std::string& name) {
    for (const minihost::AttributeInfo& a : info.attributes) {
        if (a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

// Turns one atom into text so that properties can be compared as strings. The %g format keeps six
// significant digits and drops trailing zeros: 1.0 becomes "1" and 0.047059 stays as it is. A
// difference beyond the sixth digit therefore goes unseen here.
std::string atom_text(const pvk_atom& a) {
    switch (a.type) {
        case PVK_ARG_LONG:
            return std::to_string(a.value.l);
        case PVK_ARG_FLOAT: {
            // 32 bytes leave room to spare: the longest results of %g have a sign, six digits, a
            // point and an exponent, as in -1.23457e-308.
            char text[32];
            std::snprintf(text, sizeof text, "%g", a.value.f);
            return text;
        }
        case PVK_ARG_SYMBOL:
            return a.value.s->name;
        // An atom of another type still leaves a mark in the text instead of silently dropping out
        // of it.
        default:
            return "?";
    }
}

// The latest value of a property as words, or nullopt when never set.
std::optional<std::string> property(const minihost::AttributeInfo& attr, const std::string& name) {
    // The loop runs to the end instead of stopping at the first match, so a property listed twice
    // yields its last value. A property present without atoms yields an empty string, which is not
    // equal to nullopt.
    std::optional<std::string> text;
    for (const minihost::Property& p : attr.properties) {
        if (p.name != name) {
            continue;
        }
        std::string words;
        for (const pvk_atom& a : p.value) {
            // Atoms are joined by single spaces with none in front: -70 and 6 give "-70 6". One
            // symbol holding a space and two separate symbols give the same text, so the number of
            // atoms is not visible in the result.
            words += (words.empty() ? "" : " ") + atom_text(a);
        }
        text = words;
    }
    return text;
}

// The host's list is filtered down to the expected names and then compared as a whole. This fixes
// the order of the nine relative to each other and catches a name listed twice, while messages
// under other names are passed over.
TEST(ClassTable, RegistersNineMessagesInOrderInTheBoxNameSpace) {
    const minihost::ClassInfo info = meter_class_info();
    EXPECT_EQ(info.name_space, "box");
    // Only this one bit is tested, so the class may carry further flags.
    EXPECT_NE(info.flags & PVK_CLASS_FLAG_BOX_DICTIONARY, 0);

    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"dsp64", 9},         {"int", 1},    {"float", 2},  {"db", 2},    {"paint", 9},
        {"getdrawparams", 9}, {"notify", 9}, {"oksize", 9}, {"assist", 9}};
    std::vector<std::pair<std::string, int64_t>> meter_messages;
    for (const minihost::MessageInfo& m : info.messages) {
        const bool ours = std::any_of(expected.begin(), expected.end(),
                                      [&](const auto& e) { return e.first == m.name; });
        if (ours) {
            // types[0] is read on the next line, so an empty list has to end the test here.
            ASSERT_EQ(m.types.size(), 1u) << m.name;
            meter_messages.emplace_back(m.name, m.types[0]);
        }
    }
    EXPECT_EQ(meter_messages, expected);
}

// Order and properties are checked separately: the names are compared with meter_attributes in
// sequence, then each row is looked up by name, so the sequence of the rows does not matter. The
// alias slidercolor has no row here and is covered by a test of its own.
TEST(ClassTable, AttributesInOrderWithTypesLabelsCategoriesAndStyles) {
    struct Row {
        const char* name;
        const char* type;
        int64_t size;
        // nullopt demands that the property was never set; an empty string in the class would not
        // match it. A new attribute without a category, for instance, needs none in that column.
        std::optional<std::string> label, category, style, enumvals;
    };
    // The expected category is whatever str_tr returns for this word, so the row does not depend
    // on the literal text coming back unchanged.
    const std::string behavior = str_tr("Behavior");
    const std::optional<std::string> none;
    const Row rows[] = {
        {"active", "char", 1, "Enabled", behavior, "onoff", none},
        {"bgcolor", "float64", 4, "Background color", "Color", "rgba", none},
        {"inactivecoldcolor", "float64", 4, "Inactive Cold Signal Color", "Color", "rgba", none},
        {"inactivewarmcolor", "float64", 4, "Inactive Warm Signal Color", "Color", "rgba", none},
        {"coldcolor", "float64", 4, "Cold Signal Color", "Color", "rgba", none},
        {"warmcolor", "float64", 4, "Warm Signal Color", "Color", "rgba", none},
        {"hotcolor", "float64", 4, "Warning Signal Color", "Color", "rgba", none},
        {"overloadcolor", "float64", 4, "Overload Signal Color", "Color", "rgba", none},
        {"orientation", "char", 1, "Orientation", "Appearance", "enumindex", "Vertical Horizontal"},
        {"interval", "long", 1, "Maximum Refresh Interval in Milliseconds", "Appearance", none,
         none},
        {"display_range", "float64", 2, "Display Range (dB)", "Appearance", none, none},
        {"clip_size", "char", 1, "Clip Size", "Appearance", "enumindex",
         "Normal Extended Disabled"},
        {"drawpeakhold", "char", 1, "Draw Peak Hold", "Appearance", "onoff", none},
        {"mode", "char", 1, "Mode", none, "enumindex", "deciBel Linear"},
        {"threshold_db", "float64", 1, "Redraw Threshold (dB)", none, none, none},
        {"threshold_linear", "float64", 1, "Redraw Threshold (Linear)", none, none, none},
        {"level", "float64", 1, none, none, none, none},
    };
    const minihost::ClassInfo info = meter_class_info();

    std::vector<std::string> order;
    for (const minihost::AttributeInfo& a : info.attributes) {
        // Attributes outside the meter's own list are skipped, so they may stand anywhere in
        // between without upsetting the comparison.
        if (std::find(meter_attributes.begin(), meter_attributes.end(), a.name) !=
            meter_attributes.end()) {
            order.push_back(a.name);
        }
    }
    EXPECT_EQ(order, meter_attributes);

    for (const Row& row : rows) {
        // The assertion below ends the whole test at the first missing attribute, so the rows
        // after it go unchecked in that run.
        const minihost::AttributeInfo* a = find_attribute(info, row.name);
        ASSERT_NE(a, nullptr) << row.name;
        EXPECT_EQ(a->type, row.type) << row.name;
        EXPECT_EQ(a->size, row.size) << row.name;
        EXPECT_EQ(property(*a, "label"), row.label) << row.name;
        EXPECT_EQ(property(*a, "category"), row.category) << row.name;
        EXPECT_EQ(property(*a, "style"), row.style) << row.name;
        EXPECT_EQ(property(*a, "enumvals"), row.enumvals) << row.name;
    }
}

// Text alone cannot tell an integer 20 from a float 20.0, since both print as "20". The atom type
// is therefore compared as well, which shows that the default was parsed as a number of the
// attribute's kind and not kept as a symbol.
TEST(ClassTable, DefaultsAreParsedWithTheAttributesOwnType) {
    const minihost::ClassInfo info = meter_class_info();
    struct Row {
        const char* name;
        const char* prop;
        int64_t atom_type;
        const char* words;
    };
    const Row rows[] = {
        {"interval", "default", PVK_ARG_LONG, "20"},
        {"display_range", "default", PVK_ARG_FLOAT, "-70 6"},
        {"threshold_linear", "default", PVK_ARG_FLOAT, "0.01"},
        {"coldcolor", "defaultname", PVK_ARG_FLOAT, "0.047059 0.972549 0.392157 1"},
        {"overloadcolor", "defaultname", PVK_ARG_FLOAT, "1 0.039216 0.039216 1"},
    };
    for (const Row& row : rows) {
        const minihost::AttributeInfo* a = find_attribute(info, row.name);
        ASSERT_NE(a, nullptr) << row.name;
        EXPECT_EQ(property(*a, row.prop), row.words) << row.name;
        // Every entry with this name is inspected, not just the latest one that property()
        // reports. With no entry at all the loop checks nothing, but the comparison above has
        // already failed, because nullopt equals no text.
        for (const minihost::Property& p : a->properties) {
            if (p.name == row.prop) {
                for (const pvk_atom& atom : p.value) {
                    EXPECT_EQ(atom.type, row.atom_type) << row.name;
                }
            }
        }
    }
    const minihost::AttributeInfo* bgcolor = find_attribute(info, "bgcolor");
    ASSERT_NE(bgcolor, nullptr);
    // Only the presence of this default is required; its colour values are not fixed by the test.
    // The dynamic default below is compared with what the helper returns for the same index, so
    // the two have to stay in step.
    EXPECT_TRUE(property(*bgcolor, "defaultname").has_value());
    EXPECT_EQ(property(*bgcolor, "dynamiccolor_default"),
              std::string(zell_default_dynamic_color_string(24)));
}

// The order values are compared as words, so "1" matches whether it is stored as an integer, a
// float or a symbol. The alias must repeat the label, type and size of bgcolor but carry no order.
TEST(ClassTable, OnlyTheColorsHaveAnOrderAndSlidercolorIsAHiddenAliasWithout) {
    const minihost::ClassInfo info = meter_class_info();
    const std::pair<const char*, const char*> orders[] = {
        {"bgcolor", "1"},      {"inactivecoldcolor", "2"}, {"inactivewarmcolor", "3"},
        {"coldcolor", "4"},    {"warmcolor", "5"},         {"hotcolor", "6"},
        {"overloadcolor", "7"}};
    for (const auto& [name, order] : orders) {
        const minihost::AttributeInfo* a = find_attribute(info, name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(property(*a, "order"), order) << name;
    }
    const minihost::AttributeInfo* slider = find_attribute(info, "slidercolor");
    ASSERT_NE(slider, nullptr);
    // Comparing with nullopt asks for a property that was never set, so even an empty order on the
    // alias would fail.
    EXPECT_EQ(property(*slider, "order"), std::nullopt);
    EXPECT_EQ(property(*slider, "alias"), "bgcolor");
    EXPECT_EQ(property(*slider, "invisible"), "1");
    EXPECT_EQ(property(*slider, "label"), "Background color");
    EXPECT_EQ(slider->type, "float64");
    EXPECT_EQ(slider->size, 4);
    const minihost::AttributeInfo* level = find_attribute(info, "level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(property(*level, "invisible"), "1");
}

// Checks the filters as registered; their effect on a box is tested under ClassDefaults. A bound
// whose use flag is false is stored as 0 but not applied: both thresholds have a maximum of 0 with
// usemax off, and a value of 100 still passes.
TEST(ClassTable, ClipFiltersOfIntervalAndThresholds) {
    const minihost::ClassInfo info = meter_class_info();
    struct Row {
        const char* name;
        double min, max;
        bool usemin, usemax;
    };
    const Row rows[] = {{"interval", 10, 2000, true, true},
                        {"threshold_db", 0, 0, true, false},
                        {"threshold_linear", 0, 0, true, false}};
    for (const Row& row : rows) {
        const minihost::AttributeInfo* a = find_attribute(info, row.name);
        ASSERT_NE(a, nullptr) << row.name;
        ASSERT_TRUE(a->has_filter) << row.name;
        EXPECT_EQ(a->filter_min, row.min) << row.name;
        EXPECT_EQ(a->filter_max, row.max) << row.name;
        EXPECT_EQ(a->filter_usemin, row.usemin) << row.name;
        EXPECT_EQ(a->filter_usemax, row.usemax) << row.name;
    }
    // Goes over all of the meter's attributes in both directions: the three named ones must have a
    // filter, and a filter on any other, such as mode, fails too.
    for (const std::string& name : meter_attributes) {
        const bool filtered =
            name == "interval" || name == "threshold_db" || name == "threshold_linear";
        const minihost::AttributeInfo* a = find_attribute(info, name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->has_filter, filtered) << name;
    }
}

// Reads the record directly and compares exactly. That works because a default parsed from the
// same decimal digits gives the same double as the literal here. Unlike the text comparison of the
// class properties, it would notice a value that had passed through single precision. The 5 by 100
// box goes with orientation 0, the first entry of "Vertical Horizontal".
TEST(ClassDefaults, ANewBoxTakesTheClassDefaults) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    const meter_object& x = record_of(*box);
    EXPECT_EQ(x.orientation, 0);
    EXPECT_EQ(x.mode, 0);
    EXPECT_EQ(x.display_range[0], -70.0);
    EXPECT_EQ(x.display_range[1], 6.0);
    EXPECT_EQ(x.interval, 20);
    EXPECT_EQ(x.threshold_db, 1.0);
    EXPECT_EQ(x.threshold_linear, 0.01);
    EXPECT_EQ(x.clip_size, 0);
    EXPECT_EQ(x.drawpeakhold, 1);
    EXPECT_EQ(x.active, 1);
    EXPECT_EQ(x.coldcolor.red, 0.047059);
    EXPECT_EQ(x.coldcolor.green, 0.972549);
    EXPECT_EQ(x.hotcolor.blue, 0.039216);
    EXPECT_EQ(x.inactivewarmcolor.alpha, 1.0);
    const pvk_rect rect = box->rect(minihost::View::patching);
    EXPECT_EQ(rect.width, 5.0);
    EXPECT_EQ(rect.height, 100.0);
}

// All rows act on one box in sequence, and each value is read back through the attribute. An
// interval of 5 is lifted to 10 and 5000 is cut to 2000, while a threshold of 100 passes because
// only its lower bound is in use.
TEST(ClassDefaults, ClipFiltersHoldValuesInRange) {
    struct Case {
        const char* attr;
        double value;
        double held;
    };
    const Case cases[] = {
        {"interval", 5, 10},
        {"interval", 5000, 2000},
        {"interval", 300, 300},
        {"threshold_db", -3, 0},
        {"threshold_db", 100, 100},
        {"threshold_linear", -3, 0},
        {"threshold_linear", 100, 100},
    };
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        // The interval is sent as an integer atom and the thresholds as floats, matching the types
        // under which the attributes are registered.
        const minihost::Atoms value = std::string(c.attr) == "interval"
                                          ? longs({static_cast<int64_t>(c.value)})
                                          : floats({c.value});
        meter_test::set(*box, c.attr, value);
        const std::vector<double> got = meter_test::get(*box, c.attr);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], c.held) << c.attr << " set to " << c.value;
    }
    // These two read the record itself, and they see what the last row for each attribute left
    // behind. Reordering or adding rows for either one changes what has to be expected here.
    EXPECT_EQ(record_of(*box).interval, 300);
    EXPECT_EQ(record_of(*box).threshold_linear, 100.0);
}

// Writes through each name and reads through the other, which shows that both share one storage.
// The components are sums of powers of two, so they compare exactly even if they pass through a
// narrower float.
TEST(ClassDefaults, SlidercolorReadsAndWritesBgcolor) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    meter_test::set(*box, "slidercolor", floats({0.25, 0.5, 0.75, 1.0}));
    // A reference into the record, bound after the write through the alias; the four checks read
    // bgcolor's own storage rather than a copy fetched by name.
    const pvk_rgba& bg = record_of(*box).bgcolor;
    EXPECT_EQ(bg.red, 0.25);
    EXPECT_EQ(bg.green, 0.5);
    EXPECT_EQ(bg.blue, 0.75);
    EXPECT_EQ(bg.alpha, 1.0);
    EXPECT_EQ(meter_test::get(*box, "bgcolor"), (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    meter_test::set(*box, "bgcolor", floats({0.125, 0.375, 0.625, 0.5}));
    EXPECT_EQ(meter_test::get(*box, "slidercolor"),
              (std::vector<double>{0.125, 0.375, 0.625, 0.5}));
}

// Both lists are sorted before the comparison, so the order in which a box saves its attributes is
// left open. Keys that are not the meter's own are ignored. Of the 18 names, 15 must be saved,
// each exactly once, since a repeated key would make the list longer.
TEST(ClassDefaults, SavedAttributesAreAllButActiveSlidercolorAndLevel) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    std::vector<std::string> saved;
    for (const auto& [key, atoms] : box->save()) {
        if (std::find(meter_attributes.begin(), meter_attributes.end(), key) !=
            meter_attributes.end()) {
            saved.push_back(key);
        }
    }
    std::sort(saved.begin(), saved.end());
    std::vector<std::string> expected;
    // The expectation is built from the full list minus three exceptions, so an attribute added to
    // meter_attributes is expected to be saved unless it is excluded here.
    for (const std::string& name : meter_attributes) {
        if (name != "active" && name != "slidercolor" && name != "level") {
            expected.push_back(name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
}

// Where the test of the defaults fixes a starting value, the row sets a different one: mode goes
// from 0 to 1, interval from 20 to 50. A missing repaint thus cannot be put down to an unchanged
// value.
TEST(ClassDefaults, OnlyPaintAttributesRepaintTheBox) {
    struct Case {
        const char* attr;
        minihost::Atoms value;
        bool repaints;
    };
    const Case cases[] = {
        {"active", longs({0}), true},
        {"bgcolor", floats({0.1, 0.2, 0.3, 1}), true},
        {"coldcolor", floats({0.1, 0.2, 0.3, 1}), true},
        {"overloadcolor", floats({0.1, 0.2, 0.3, 1}), true},
        {"clip_size", longs({2}), true},
        {"drawpeakhold", longs({0}), true},
        {"display_range", floats({-60, 10}), true},
        {"orientation", longs({1}), true},
        {"mode", longs({1}), false},
        {"interval", longs({50}), false},
        {"threshold_db", floats({3}), false},
        {"threshold_linear", floats({0.5}), false},
    };
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    meter_test::EventLog log;
    for (const Case& c : cases) {
        meter_test::set(*box, c.attr, c.value);
        // The expected counts of 0 or 1 hold for a single row, so each take() has to hand over
        // only the events since the previous one. It must stay inside the loop, directly after the
        // set.
        const auto events = log.take();
        EXPECT_EQ(meter_test::count_kind(events, minihost::Event::Kind::redraw_attribute),
                  c.repaints ? 1 : 0)
            << c.attr;
        // None of the setters asks for a redraw itself.
        EXPECT_EQ(meter_test::count_kind(events, minihost::Event::Kind::redraw_box), 0) << c.attr;
    }
}

}  // namespace
