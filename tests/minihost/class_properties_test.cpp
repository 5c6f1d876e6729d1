// Class set-up as the host records it: property texts read with the type
// given, sticky properties, copies of attributes, message order, and the
// refusal of what the host does not know.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "test_class.hpp"

namespace {

using minihost_test::add_attribute;
using minihost_test::atoms_text;
using minihost_test::attribute_info;
using minihost_test::new_test_class;
using minihost_test::property_value;
using minihost_test::register_and_describe;
using minihost_test::send;

// The property's value as text, "-" when it was never set.
std::string property_text(const minihost::ClassInfo& info, const std::string& attr,
                          const std::string& property) {
    const minihost::AttributeInfo* a = attribute_info(info, attr);
    if (a == nullptr) {
        // An unknown attribute gives a text of its own instead of "-", so a mistyped name in a
        // table cannot pass for a property that was never set.
        return "no attribute " + attr;
    }
    const minihost::Atoms* value = property_value(*a, property);
    return value != nullptr ? atoms_text(*value) : "-";
}

// The names come in the order the class recorded them, repeats included, so a comparison checks
// both place and uniqueness.
std::vector<std::string> property_names(const minihost::AttributeInfo& a) {
    std::vector<std::string> names;
    for (const minihost::Property& p : a.properties) names.push_back(p.name);
    return names;
}

// Only the addresses of these two are handed to the host; the tests here do not send the messages
// that would run them.
void routine() {}
void other_routine() {}

TEST(ClassProperties, TextIsReadAsTheTypeGivenDefaultsAsTheAttributesOwn) {
    struct Row {
        const char* attr;
        const char* property;
        const char* type;  // null: as the host chooses
        const char* text;
        const char* expected;
    };
    // With a null type, default and defaultname follow the attribute: the char flag cuts 1.9 to
    // l:1, and the two-value float64 range gives f:-70 f:6. A given type wins over the
    // attribute's: long cuts 3.7 to l:3, and symbol drops the outer spaces but keeps "Two Words"
    // as one symbol. The type atom judges word by word, so 2 is a long, 1e2 the float 100, and inf
    // stays a symbol.
    const Row rows[] = {
        {"count", "default", nullptr, "20", "l:20"},
        {"range", "default", nullptr, "-70. 6", "f:-70 f:6"},
        {"flag", "default", nullptr, "1.9", "l:1"},
        {"range", "defaultname", nullptr, "0.5 1e-3", "f:0.5 f:0.001"},
        {"flag", "paint", "long", "1", "l:1"},
        {"flag", "invisible", "long", "0", "l:0"},
        {"count", "order", "long", "3.7", "l:3"},
        {"flag", "style", "symbol", "  onoff  ", "s:onoff"},
        {"range", "category", "symbol", "Two Words", "s:Two Words"},
        {"count", "alias", "symbol", "flag", "s:flag"},
        {"flag", "enumvals", "atom", "Off 2 -2.5 1e2 x1 inf", "s:Off l:2 f:-2.5 f:100 s:x1 s:inf"},
    };
    pvk_class* c = new_test_class("minihost.test.parse");
    add_attribute(c, "flag", "char", TEST_FIELD(flag));
    add_attribute(c, "count", "long", TEST_FIELD(count));
    add_attribute(c, "range", "float64", TEST_FIELD(range), 2);
    for (const Row& row : rows) {
        EXPECT_EQ(
            class_attr_addattr_parse(c, row.attr, row.property,
                                     row.type != nullptr ? gensym(row.type) : nullptr, 0, row.text),
            PVK_ERR_NONE);
    }
    // The class is read back after the whole table was applied, so a row that disturbed an earlier
    // one shows up as well. This needs each pair of attribute and property to occur once in the
    // table, since a second setting would replace the first.
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.parse");
    for (const Row& row : rows) {
        EXPECT_EQ(property_text(info, row.attr, row.property), row.expected)
            << row.attr << " " << row.property << " \"" << row.text << "\"";
    }
}

TEST(ClassProperties, SettingAgainKeepsThePlaceAndTakesTheLastValue) {
    pvk_class* c = new_test_class("minihost.test.again");
    add_attribute(c, "flag", "char", TEST_FIELD(flag));
    class_attr_addattr_parse(c, "flag", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "flag", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "flag", "paint", gensym("long"), 0, "0");
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.again");
    const minihost::AttributeInfo* flag = attribute_info(info, "flag");
    ASSERT_NE(flag, nullptr);
    // paint was set, then style, then paint again. Appending the second setting would give style
    // before paint, or paint twice; this order shows that the value was overwritten where it
    // stood.
    EXPECT_EQ(property_names(*flag), (std::vector<std::string>{"paint", "style"}));
    EXPECT_EQ(property_text(info, "flag", "paint"), "l:0");
}

TEST(ClassProperties, FormattedValuesAndRefusedFormats) {
    pvk_class* c = new_test_class("minihost.test.format");
    add_attribute(c, "flag", "char", TEST_FIELD(flag));
    pvk_symbol* symbol = gensym("symbol");
    EXPECT_EQ(class_attr_addattr_format(c, "flag", "label", symbol, 0, "s", gensym_tr("Enabled")),
              PVK_ERR_NONE);
    // Each letter takes one argument of its own kind, l the int64_t 7 and d the double 2.5. With
    // no type given the values keep those kinds, hence l:7 f:2.5 below.
    EXPECT_EQ(class_attr_addattr_format(c, "flag", "pair", nullptr, 0, "ld", int64_t{7}, 2.5),
              PVK_ERR_NONE);
    // Refused whole: an unknown letter, a null symbol, an unknown attribute.
    EXPECT_NE(class_attr_addattr_format(c, "flag", "bad", symbol, 0, "sx", gensym("a"), 1),
              PVK_ERR_NONE);
    // The cast makes the argument a null symbol pointer, the kind the letter s reads; a bare
    // nullptr would have another type.
    EXPECT_NE(class_attr_addattr_format(c, "flag", "nosymbol", symbol, 0, "s",
                                        static_cast<pvk_symbol*>(nullptr)),
              PVK_ERR_NONE);
    // Here the exact code matters: an unknown attribute answers not found, while for a bad format
    // any error will do.
    EXPECT_EQ(class_attr_addattr_format(c, "nosuch", "label", symbol, 0, "s", gensym("a")),
              PVK_ERR_NOT_FOUND);
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.format");
    EXPECT_EQ(property_text(info, "flag", "label"), "s:Enabled");
    EXPECT_EQ(property_text(info, "flag", "pair"), "l:7 f:2.5");
    // The format "sx" begins with a valid symbol, so "-" also shows that the part read before the
    // unknown letter was dropped.
    EXPECT_EQ(property_text(info, "flag", "bad"), "-");
    EXPECT_EQ(property_text(info, "flag", "nosymbol"), "-");
}

// Sticky properties are given to attributes at the moment they are added, so the order of the
// calls below is the test. Each attribute is named for its place in that order, and the table
// further down states what it must have received.
TEST(StickyProperties, ReachEveryAttributeAddedWhileInForce) {
    pvk_class* c = new_test_class("minihost.test.sticky");
    pvk_symbol* sticky = gensym("sticky_attr");
    add_attribute(c, "before", "char", TEST_FIELD(flag));

    // An untyped text reads word by word; a typed one as its type.
    pvk_object* color = attribute_new_parse("category", nullptr, 0, "Color 12 -3.5 1e3 inf");
    pvk_object* paint = attribute_new_parse("paint", gensym("long"), 0, "1");
    class_sticky(c, sticky, gensym("category"), color);
    class_sticky(c, sticky, gensym("paint"), paint);
    // The class keeps copies of the values.
    freeobject(color);
    // Both objects are gone before the first attribute is added; a class that had kept pointers to
    // them would have nothing valid left to copy from.
    freeobject(paint);
    add_attribute(c, "first", "char", TEST_FIELD(flag));
    // A property set on the attribute itself replaces the sticky one, so first ends with Mine and
    // not with the Color text.
    class_attr_addattr_parse(c, "first", "category", gensym("symbol"), 0, "Mine");

    pvk_object* look = attribute_new_parse("category", nullptr, 0, "Look");
    // Sticking the same property again replaces the value in force: second gets Look, while paint
    // stays as it was.
    class_sticky(c, sticky, gensym("category"), look);
    add_attribute(c, "second", "char", TEST_FIELD(flag));
    // Naming a property ends that one alone, so third has no category but still receives paint.
    class_sticky_clear(c, sticky, gensym("category"));
    add_attribute(c, "third", "char", TEST_FIELD(flag));
    // A null property name ends all that is still sticky, which here is paint.
    class_sticky_clear(c, sticky, nullptr);
    add_attribute(c, "after", "char", TEST_FIELD(flag));
    // Something that is no attribute object sticks nothing.
    pvk_object junk{};
    // Were the junk object accepted, last would show a category; the table expects "-".
    class_sticky(c, sticky, gensym("category"), &junk);
    add_attribute(c, "last", "char", TEST_FIELD(flag));

    struct Row {
        const char* attr;
        const char* category;
        const char* paint;
    };
    const Row rows[] = {
        {"before", "-", "-"},  {"first", "s:Mine", "l:1"}, {"second", "s:Look", "l:1"},
        {"third", "-", "l:1"}, {"after", "-", "-"},        {"last", "-", "-"},
    };
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.sticky");
    for (const Row& row : rows) {
        EXPECT_EQ(property_text(info, row.attr, "category"), row.category) << row.attr;
        EXPECT_EQ(property_text(info, row.attr, "paint"), row.paint) << row.attr;
    }
    // On the first class the Color text was hidden, by Mine on first and by Look on second. A
    // fresh class lets it reach an attribute, so its reading word by word can be checked: 12
    // becomes a long, 1e3 the float 1000, and inf a symbol.
    pvk_class* words = new_test_class("minihost.test.sticky.words");
    class_sticky(words, sticky, gensym("category"),
                 attribute_new_parse("category", nullptr, 0, "Color 12 -3.5 1e3 inf"));
    add_attribute(words, "any", "char", TEST_FIELD(flag));
    EXPECT_EQ(property_text(register_and_describe(words, "minihost.test.sticky.words"), "any",
                            "category"),
              "s:Color l:12 f:-3.5 f:1000 s:inf");
}

TEST(AttributeCopies, CarryEveryPropertyAccessorAndFilterAndStayApart) {
    pvk_class* c = new_test_class("minihost.test.clone");
    // Setter, properties and filter are all put on before the copy is made, since a copy carries
    // only what the original has at that moment.
    pvk_object* color = add_attribute(c, "color", "float64", TEST_FIELD(color), 4);
    send(color, "setmethod", gensym("get"), nullptr);
    send(color, "setmethod", gensym("set"), reinterpret_cast<void*>(&jgraphics_attr_setrgba));
    class_attr_addattr_parse(c, "color", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "color", "defaultname", nullptr, 0, "0.25 0.5 0.75 1.");
    attr_addfilter_clip(color, 0, 1, 1, 1);

    pvk_object* copy = object_clone(color);
    ASSERT_NE(copy, nullptr);
    // The copy still bears the name color, which the class already holds, so it must be renamed
    // before it can be added.
    EXPECT_NE(class_addattr(c, copy), PVK_ERR_NONE) << "the name is still taken";
    send(copy, "setname", gensym("shade"));
    // gensym gives the same pointer for the same text, so comparing pointers compares the names.
    EXPECT_EQ(send(copy, "gettype"), gensym("float64"));
    EXPECT_EQ(class_addattr(c, copy), PVK_ERR_NONE);
    // Set on the original after copying: the copy does not get it.
    class_attr_addattr_parse(c, "color", "order", gensym("long"), 0, "1");
    // A name the class holds already is refused.
    send(copy, "setname", gensym("color"));

    // The rename to color above was refused, so both names must still be found here, each leading
    // to its own attribute.
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.clone");
    const minihost::AttributeInfo* original = attribute_info(info, "color");
    const minihost::AttributeInfo* shade = attribute_info(info, "shade");
    ASSERT_NE(original, nullptr);
    ASSERT_NE(shade, nullptr);
    // The list holds style and defaultname but not order, which was set on the original after the
    // copy was made.
    EXPECT_EQ(property_names(*shade), (std::vector<std::string>{"style", "defaultname"}));
    EXPECT_EQ(property_text(info, "shade", "defaultname"), "f:0.25 f:0.5 f:0.75 f:1");
    EXPECT_EQ(property_text(info, "color", "order"), "l:1");
    EXPECT_EQ(property_text(info, "shade", "order"), "-");
    EXPECT_EQ(shade->type, "float64");
    EXPECT_EQ(shade->size, 4);
    EXPECT_TRUE(shade->has_setter);
    EXPECT_TRUE(shade->has_filter);
    EXPECT_EQ(shade->filter_max, 1.0);
    EXPECT_TRUE(shade->filter_usemin && shade->filter_usemax);

    pvk_object junk{};
    // Null and an object the host did not make both give null, not a copy of unknown memory.
    EXPECT_EQ(object_clone(nullptr), nullptr);
    EXPECT_EQ(object_clone(&junk), nullptr);
}

TEST(ClassMessages, KeepRegistrationOrderAndReplaceInPlace) {
    pvk_class* c = new_test_class("minihost.test.messages");
    const pvk_method r = reinterpret_cast<pvk_method>(&routine);
    // The argument types end with a zero, passed as int64_t like the types before it. The zero
    // closes the list and is not recorded as a type.
    EXPECT_EQ(class_addmethod(c, r, "a", int64_t{PVK_ARG_LONG}, int64_t{0}), PVK_ERR_NONE);
    EXPECT_EQ(
        class_addmethod(c, r, "b", int64_t{PVK_ARG_FLOAT}, int64_t{PVK_ARG_SYMBOL}, int64_t{0}),
        PVK_ERR_NONE);
    EXPECT_EQ(class_addmethod(c, r, "c", int64_t{PVK_ARG_DIRECT}, int64_t{0}), PVK_ERR_NONE);
    // The name a comes a second time with another routine and another type. It must replace the
    // first entry and keep its place ahead of b and c.
    EXPECT_EQ(class_addmethod(c, reinterpret_cast<pvk_method>(&other_routine), "a",
                              int64_t{PVK_ARG_FLOAT}, int64_t{0}),
              PVK_ERR_NONE);
    // Three refusals, each with one thing amiss: no routine, an empty name, no class. None of them
    // may leave an entry in the list compared below.
    EXPECT_NE(class_addmethod(c, nullptr, "d", int64_t{PVK_ARG_LONG}, int64_t{0}), PVK_ERR_NONE);
    EXPECT_NE(class_addmethod(c, r, "", int64_t{PVK_ARG_LONG}, int64_t{0}), PVK_ERR_NONE);
    EXPECT_NE(class_addmethod(nullptr, r, "e", int64_t{PVK_ARG_LONG}, int64_t{0}), PVK_ERR_NONE);

    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.messages");
    std::vector<std::pair<std::string, std::vector<int64_t>>> messages;
    for (const minihost::MessageInfo& m : info.messages) messages.emplace_back(m.name, m.types);
    // a stands first although it was registered last, and with the float type of its second
    // registration instead of long.
    const std::vector<std::pair<std::string, std::vector<int64_t>>> expected = {
        {"a", {PVK_ARG_FLOAT}}, {"b", {PVK_ARG_FLOAT, PVK_ARG_SYMBOL}}, {"c", {PVK_ARG_DIRECT}}};
    EXPECT_EQ(messages, expected);
}

TEST(BoxClasses, HaveTheHostsRectanglesWhichAreNotListedAsTheirOwn) {
    pvk_class* c = new_test_class("minihost.test.box");
    add_attribute(c, "flag", "char", TEST_FIELD(flag));
    for (const char* name : {"patching_rect", "presentation_rect"}) {
        // The test adds neither rectangle, yet both can be looked up on the class before it is
        // registered, which is what lets a class set defaults on them.
        pvk_object* rect = class_attr_get(c, gensym(name));
        ASSERT_NE(rect, nullptr) << name;
        EXPECT_EQ(send(rect, "gettype"), gensym("float64")) << name;
    }
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.box");
    // The lookup found three attributes, but the description lists just the one the class added
    // itself.
    ASSERT_EQ(info.attributes.size(), 1u);
    EXPECT_EQ(info.attributes[0].name, "flag");
    EXPECT_NE(info.flags & PVK_CLASS_FLAG_BOX_DICTIONARY, 0);
}

TEST(HostObjects, FreeobjectDestroysFreeStandingAttributesAndClocksOnly) {
    pvk_class* c = new_test_class("minihost.test.free");
    pvk_object* held = add_attribute(c, "held", "char", TEST_FIELD(flag));
    freeobject(held);
    // The class owns an attribute once it is added, so freeing it from outside must change
    // nothing: it still answers messages and is still found by name.
    EXPECT_EQ(send(held, "gettype"), gensym("char")) << "a class's attribute stays";
    EXPECT_EQ(class_attr_get(c, gensym("held")), held);

    pvk_object* loose = attribute_new_parse("loose", gensym("long"), 0, "3");
    EXPECT_EQ(send(loose, "gettype"), gensym("long"));
    freeobject(loose);
    // The pointer is stale now and is used only as a value to look up. The host must answer null
    // for it without reading through it.
    EXPECT_EQ(send(loose, "gettype"), nullptr);

    static int ticks = 0;
    // The counter is static and would keep its value if the test ran again in the same process.
    ticks = 0;
    pvk_clock* clock = clock_new(
        &ticks, reinterpret_cast<pvk_method>(+[](void* owner) { ++*static_cast<int*>(owner); }));
    ASSERT_NE(clock, nullptr);
    // A delay of 0 makes the tick due at once, but ticks run only while time is advanced. Freeing
    // the clock before that must take the pending tick with it.
    clock_delay(clock, 0);
    freeobject(reinterpret_cast<pvk_object*>(clock));
    minihost::advance(10);
    EXPECT_EQ(ticks, 0);

    pvk_object junk{};
    // junk lives on the stack, so releasing it as a host object would corrupt memory; it and null
    // must both be ignored.
    freeobject(&junk);
    freeobject(nullptr);
}

TEST(HostBoundary, RefusesWhatItDoesNotKnow) {
    pvk_class* c = new_test_class("minihost.test.boundary");
    pvk_object* flag = add_attribute(c, "flag", "char", TEST_FIELD(flag));
    pvk_object junk{};
    // These two have the right types and valid memory but were not made by the host, so it has to
    // tell by the pointer that they are not its own.
    pvk_class junk_class{};
    const pvk_method r = reinterpret_cast<pvk_method>(&routine);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    // Each entry is a call that returns true when the host refused it; the calls run in the loop
    // below, not while the table is built. They share c and flag, so a call that was wrongly
    // accepted also shows in the checks after the loop. The filter passing nothing has both bounds
    // in force with the lower one, 2, above the upper one, 1.
    const Case cases[] = {
        {"class without name",
         [&] { return class_new(nullptr, r, r, 64, nullptr, int64_t{0}) == nullptr; }},
        {"class without creator",
         [&] { return class_new("x", nullptr, r, 64, nullptr, int64_t{0}) == nullptr; }},
        {"class smaller than a header",
         [&] { return class_new("x", r, r, 0, nullptr, int64_t{0}) == nullptr; }},
        {"attribute without name",
         [&] {
             return attr_offset_new(nullptr, gensym("char"), 0, nullptr, nullptr, 0) == nullptr;
         }},
        {"attribute without type",
         [&] { return attr_offset_new("x", nullptr, 0, nullptr, nullptr, 0) == nullptr; }},
        {"attribute at a negative offset",
         [&] { return attr_offset_new("x", gensym("char"), 0, nullptr, nullptr, -1) == nullptr; }},
        {"array of no values",
         [&] {
             return attr_offset_array_new("x", gensym("char"), 0, 0, nullptr, nullptr, 0, 0) ==
                    nullptr;
         }},
        {"attribute added to no class",
         [&] { return class_addattr(nullptr, flag) != PVK_ERR_NONE; }},
        {"unknown object added as attribute",
         [&] { return class_addattr(c, &junk) != PVK_ERR_NONE; }},
        {"attribute added twice", [&] { return class_addattr(c, flag) != PVK_ERR_NONE; }},
        {"attribute of an unknown class",
         [&] { return class_attr_get(&junk_class, gensym("flag")) == nullptr; }},
        {"unknown attribute", [&] { return class_attr_get(c, gensym("nosuch")) == nullptr; }},
        {"property of an unknown attribute",
         [&] {
             return class_attr_addattr_parse(c, "nosuch", "paint", gensym("long"), 0, "1") ==
                    PVK_ERR_NOT_FOUND;
         }},
        {"property without text",
         [&] {
             return class_attr_addattr_parse(c, "flag", "paint", gensym("long"), 0, nullptr) !=
                    PVK_ERR_NONE;
         }},
        {"filter on no attribute",
         [&] { return attr_addfilter_clip(&junk, 0, 1, 1, 1) != PVK_ERR_NONE; }},
        {"filter with a bound of nan",
         [&] { return attr_addfilter_clip(flag, nan, 1, 1, 1) != PVK_ERR_NONE; }},
        {"filter passing nothing",
         [&] { return attr_addfilter_clip(flag, 2, 1, 1, 1) != PVK_ERR_NONE; }},
        {"dynamic colour on no colour",
         [&] { return class_attr_dynamiccolor_init(c, gensym("flag"), 1) != PVK_ERR_NONE; }},
        {"dynamic colour on an unknown attribute",
         [&] { return class_attr_dynamiccolor_init(c, gensym("nosuch"), 1) == PVK_ERR_NOT_FOUND; }},
        {"message to an unknown object", [&] { return send(&junk, "gettype") == nullptr; }},
        {"message to nothing", [&] { return send(nullptr, "gettype") == nullptr; }},
        {"unknown message to an attribute", [&] { return send(flag, "nosuch") == nullptr; }},
        {"registration without name space",
         [&] { return class_register(nullptr, c) != PVK_ERR_NONE; }},
        {"registration of an unknown class",
         [&] { return class_register(gensym("box"), &junk_class) != PVK_ERR_NONE; }},
    };
    for (const Case& k : cases) {
        EXPECT_TRUE(k.refused()) << k.what;
    }
    // Nothing refused reached the class, and its name stays its own.
    const minihost::ClassInfo info = register_and_describe(c, "minihost.test.boundary");
    // One attribute means that neither junk nor the second adding of flag got in. The missing
    // filter shows that the nan bound and the reversed bounds left nothing behind on flag.
    ASSERT_EQ(info.attributes.size(), 1u);
    EXPECT_FALSE(info.attributes[0].has_filter);
    EXPECT_EQ(property_text(info, "flag", "paint"), "-");
    // A second class object may be made under a taken name; it is the registration that fails,
    // because the first class holds the name.
    pvk_class* rival = new_test_class("minihost.test.boundary");
    EXPECT_NE(class_register(gensym("box"), rival), PVK_ERR_NONE);
}

}  // namespace
