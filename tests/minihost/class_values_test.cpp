// What the class set-up does to the values of a box: clip filters, aliases,
// the colour setter, the host's default colours and the rectangle default.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_class.hpp"

namespace {

using minihost::Atoms;
using minihost::float_atom;
using minihost::long_atom;
using minihost_test::add_attribute;
using minihost_test::atoms_text;
using minihost_test::new_test_class;
using minihost_test::send;

// A colour is four float64 values. Reading stays with the host, as the getter is null, while
// writing goes through the host's colour setter, which checks and clips the parts.
pvk_object* add_color(pvk_class* c, const char* name) {
    pvk_object* attr = add_attribute(c, name, "float64", TEST_FIELD(color), 4);
    send(attr, "setmethod", gensym("get"), nullptr);
    send(attr, "setmethod", gensym("set"), reinterpret_cast<void*>(&jgraphics_attr_setrgba));
    return attr;
}

// A class made and registered once for all tests of this file: filtered
// attributes, a colour with a hidden second name, a rectangle default.
const char* const class_name = "minihost.test.values";
pvk_class* values_class = nullptr;

// The name can be registered only once, so a static local does the work on the first call and
// later calls reuse the result. The function returns void because ASSERT_TRUE needs that.
void define_class() {
    static const bool defined = [] {
        pvk_class* c = new_test_class(class_name);
        values_class = c;
        // The last two arguments say which bounds are in force. count is held to 10..2000; range
        // has only its lower bound, so the 0 given as its maximum is ignored; flag has only its
        // upper bound, 1.
        attr_addfilter_clip(add_attribute(c, "count", "long", TEST_FIELD(count)), 10, 2000, 1, 1);
        attr_addfilter_clip(add_attribute(c, "range", "float64", TEST_FIELD(range), 2), 0, 0, 1, 0);
        attr_addfilter_clip(add_attribute(c, "flag", "char", TEST_FIELD(flag)), 0, 1, 0, 1);
        add_color(c, "color");
        // Storage of its own, so that only the alias leads to the colour.
        add_attribute(c, "shade", "float64", TEST_FIELD(spare), 4);
        class_attr_addattr_parse(c, "shade", "alias", gensym("symbol"), 0, "color");
        // Aliases of each other lead nowhere, and must not hang the host.
        add_attribute(c, "ping", "float64", TEST_FIELD(spare), 1);
        add_attribute(c, "pong", "float64", TEST_FIELD(spare), 1);
        class_attr_addattr_parse(c, "ping", "alias", gensym("symbol"), 0, "pong");
        class_attr_addattr_parse(c, "pong", "alias", gensym("symbol"), 0, "ping");
        // The rectangle belongs to the host, so its type is asked for instead of assumed. The text
        // holds x, y, width and height in that order.
        pvk_object* rect = class_attr_get(c, gensym("patching_rect"));
        class_attr_addattr_parse(c, "patching_rect", "default",
                                 static_cast<pvk_symbol*>(send(rect, "gettype")), 0,
                                 "0. 0. 5 100.");
        return class_register(gensym("box"), c) == PVK_ERR_NONE;
    }();
    ASSERT_TRUE(defined);
}

std::unique_ptr<minihost::Box> make_box() {
    define_class();
    const minihost::Dictionary saved;
    std::string error;
    auto box = minihost::Box::create(class_name, &saved, true, error);
    EXPECT_NE(box, nullptr) << error;
    return box;
}

// A failed read comes back as text too, so the comparison in the test fails and prints the reason.
std::string get_text(minihost::Box& box, const std::string& name) {
    Atoms value;
    std::string error;
    if (!box.get_attr(name, value, error)) {
        return "error: " + error;
    }
    return atoms_text(value);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ClassValues, ClipFiltersHoldValuesWithinTheBoundsInForce) {
    struct Case {
        const char* attr;
        Atoms value;
        const char* held;
    };
    // A value is brought to the attribute's type and clipped: 1.5 is below 10 for count whether it
    // is cut first or not, so it holds 10. For range 1e9 passes, as no upper bound is in force,
    // and nan becomes the lower bound 0.
    const Case cases[] = {
        {"count", {long_atom(5)}, "l:10"},
        {"count", {long_atom(5000)}, "l:2000"},
        {"count", {long_atom(300)}, "l:300"},
        {"count", {float_atom(1.5)}, "l:10"},
        {"range", {float_atom(-3), float_atom(1e9)}, "f:0 f:1000000000"},
        {"range", {float_atom(nan), float_atom(-0.5)}, "f:0 f:0"},
        {"flag", {long_atom(5)}, "l:1"},
        {"flag", {long_atom(0)}, "l:0"},
        {"count", {minihost::symbol_atom("x")}, "l:10"},  // a word stores as 0, so it clips too
    };
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(box->set_attr(c.attr, c.value, error)) << c.attr << ": " << error;
        EXPECT_EQ(get_text(*box, c.attr), c.held) << c.attr << " set to " << atoms_text(c.value);
    }
}

TEST(ClassValues, AnAliasReadsAndWritesTheAttributeItNames) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    std::string error;
    ASSERT_TRUE(box->set_attr(
        "shade", {float_atom(0.25), float_atom(0.5), float_atom(0.75), float_atom(1)}, error))
        << error;
    EXPECT_EQ(get_text(*box, "color"), "f:0.25 f:0.5 f:0.75 f:1");
    ASSERT_TRUE(box->set_attr(
        "color", {float_atom(1), float_atom(0), float_atom(0.5), float_atom(0.5)}, error))
        << error;
    EXPECT_EQ(get_text(*box, "shade"), "f:1 f:0 f:0.5 f:0.5");
    const auto* record = static_cast<const minihost_test::TestRecord*>(box->instance());
    // This must come before ping is set below: ping keeps its value in the same field and would
    // change it to 0.5.
    EXPECT_EQ(record->spare[0], 0.0) << "the alias's own storage stays untouched";

    // ping and pong share one field, so pong reads 0.5 at whichever of the two the host stops
    // following aliases. What counts is that both calls return.
    EXPECT_TRUE(box->set_attr("ping", {float_atom(0.5)}, error)) << error;
    EXPECT_EQ(get_text(*box, "pong"), "f:0.5");
}

TEST(ClassValues, TheColourSetterStoresFourFloatsWithinZeroAndOne) {
    struct Case {
        Atoms value;
        const char* stored;  // after the set; the last colour stays when refused
    };
    // The rows run in order on one box. Three values get an alpha of 1. Parts outside the range
    // are clipped, 2 to 1 and -1 to 0, and nan becomes 0. Two values are refused, so the last row
    // expects the colour of the row before it.
    const Case cases[] = {
        {{float_atom(0.125), float_atom(0.25), float_atom(0.375), float_atom(0.5)},
         "f:0.125 f:0.25 f:0.375 f:0.5"},
        {{long_atom(1), long_atom(0), long_atom(0)}, "f:1 f:0 f:0 f:1"},
        {{float_atom(2), float_atom(-1), float_atom(nan), float_atom(0.5)}, "f:1 f:0 f:0 f:0.5"},
        {{float_atom(0.5), float_atom(0.5)}, "f:1 f:0 f:0 f:0.5"},
    };
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        std::string error;
        box->set_attr("color", c.value, error);
        EXPECT_EQ(get_text(*box, "color"), c.stored) << atoms_text(c.value);
    }
    // The setter is called directly with one wrong argument at a time: first a real box with an
    // unknown attribute, then an unknown object with the real attribute. The colour passed, 0 0 0
    // 1, differs from the stored one, so a write by the first call would show in the last check.
    pvk_object junk{};
    const pvk_atom rgba[] = {float_atom(0), float_atom(0), float_atom(0), float_atom(1)};
    EXPECT_NE(jgraphics_attr_setrgba(box->instance(), &junk, 4, const_cast<pvk_atom*>(rgba)),
              PVK_ERR_NONE);
    EXPECT_NE(jgraphics_attr_setrgba(&junk, class_attr_get(values_class, gensym("color")), 4,
                                     const_cast<pvk_atom*>(rgba)),
              PVK_ERR_NONE);
    EXPECT_EQ(get_text(*box, "color"), "f:1 f:0 f:0 f:0.5");
}

// Reading stops at the first word that is no number, and a null text counts as empty. A malformed
// colour therefore tends to show as a wrong number of parts.
std::vector<double> numbers_of(const char* text) {
    std::vector<double> numbers;
    std::istringstream in(text != nullptr ? text : "");
    for (double v = 0; in >> v;) numbers.push_back(v);
    return numbers;
}

TEST(ClassValues, DefaultColoursAreColoursAndTheBackgroundIsDark) {
    // A negative index and a very large one must also give a usable colour, four parts from 0 to
    // 1, and not null.
    for (int64_t index : {int64_t{0}, int64_t{24}, int64_t{-5}, int64_t{100000}}) {
        const std::vector<double> rgba = numbers_of(zell_default_color_rgbastring(index));
        ASSERT_EQ(rgba.size(), 4u) << index;
        for (double part : rgba) {
            EXPECT_TRUE(part >= 0 && part <= 1) << index;
        }
        EXPECT_NE(zell_default_dynamic_color_string(index), nullptr) << index;
    }
    // The loop has already asserted four parts for index 24, so the indexing below stays in range.
    const std::vector<double> background = numbers_of(zell_default_color_rgbastring(24));
    EXPECT_LT((background[0] + background[1] + background[2]) / 3, 0.5);
    EXPECT_EQ(background[3], 1.0);
    EXPECT_STRNE(zell_default_dynamic_color_string(24), "");
}

TEST(ClassValues, ANewBoxTakesTheClassRectangleDefault) {
    auto box = make_box();
    ASSERT_NE(box, nullptr);
    // The saved dictionary is empty and brings no rectangle, so the size comes from the class
    // default "0. 0. 5 100.", whose third and fourth numbers are width and height.
    const pvk_rect r = box->rect(minihost::View::patching);
    EXPECT_EQ(r.width, 5.0);
    EXPECT_EQ(r.height, 100.0);
}

}  // namespace
