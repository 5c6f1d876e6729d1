// Creating boxes: what the host passes the creation routine (class defaults
// filled in or not, no dictionary at all), the rectangles it takes, and
// attributes and messages as the inspector and the inlet reach them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "box_fixture.hpp"

namespace box_test {
namespace {

using minihost::Atoms;
using minihost::Box;
using minihost::Dictionary;
using minihost::long_atom;
using minihost::View;

// Reads an attribute back through the box as plain numbers. A failed read is recorded with the
// attribute's name but does not stop the test, since ASSERT cannot be used in a function that
// returns a value.
std::vector<double> attr(Box& box, const std::string& name) {
    Atoms value;
    std::string error;
    EXPECT_TRUE(box.get_attr(name, value, error)) << name << ": " << error;
    return numbers(value);
}

// One way of creating a meter and what it must read back afterwards. The flag `defaults` tells the
// host whether to fill in class defaults for names that `saved` lacks.
struct DefaultsCase {
    const char* what;
    Dictionary saved;
    bool defaults;
    std::vector<double> interval, threshold_db, display_range, patching_rect;
    bool outlet_described;  // false: mode never applied, so still 255
};

// A saved value wins over the class default, and the other defaults still apply: saving interval
// 50 gives 50 while threshold_db stays 1. Without defaults the same dictionary leaves threshold_db
// at 0, and an empty one has its interval raised from 0 to 10.
TEST(BoxCreation, ClassDefaultsFillWhatTheSavedDictionaryDoesNotName) {
    const std::vector<DefaultsCase> cases = {
        {"empty, defaults", {}, true, {20}, {1}, {-70, 6}, {0, 0, 5, 100}, true},
        {"one saved value, defaults",
         {{"interval", {long_atom(50)}}},
         true,
         {50},
         {1},
         {-70, 6},
         {0, 0, 5, 100},
         true},
        {"saved rectangle, defaults",
         {{"patching_rect", floats({3, 4, 20, 60})}},
         true,
         {20},
         {1},
         {-70, 6},
         {3, 4, 20, 60},
         true},
        // Only what is saved reaches the record; the rest stays zero, but
        // for the interval, which creation holds within 10 to 2000 so the
        // report tick always pauses.
        {"one saved value, no defaults",
         {{"interval", {long_atom(50)}}},
         false,
         {50},
         {0},
         {0, 0},
         {0, 0, 5, 100},
         false},
        {"empty, no defaults", {}, false, {10}, {0}, {0, 0}, {0, 0, 5, 100}, false},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto box = make_box(meter_class_name, &c.saved, c.defaults);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(attr(*box, "interval"), c.interval);
        EXPECT_EQ(attr(*box, "threshold_db"), c.threshold_db);
        EXPECT_EQ(attr(*box, "display_range"), c.display_range);
        // The rectangle falls back to 0, 0, 5, 100 even where class defaults are switched off, so
        // it does not depend on the flag.
        EXPECT_EQ(rect_values(box->rect(View::patching)), c.patching_rect);
        // The outlet text depends on the mode, so its presence shows whether mode was applied: a
        // mode still at 255 has no text and assist returns nothing.
        EXPECT_EQ(box->assist(2, 0).has_value(), c.outlet_described);
    }
}

// The dictionary is empty, so both colours must come from the class defaults; the four values are
// red, green, blue and alpha.
TEST(BoxCreation, ColourDefaultsComeFromTheirDefaultName) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(attr(*box, "coldcolor"), (std::vector<double>{0.047059, 0.972549, 0.392157, 1.}));
    EXPECT_EQ(attr(*box, "overloadcolor"), (std::vector<double>{1., 0.039216, 0.039216, 1.}));
}

TEST(BoxCreation, WithoutSavedDictionaryTheRoutineGetsNone) {
    prepare_host();
    // The meter makes no instance without one; the host reports it and
    // allocates nothing on its behalf.
    const int64_t allocations = minihost::host_allocation_count();
    std::string error;
    EXPECT_EQ(Box::create(meter_class_name, nullptr, true, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(minihost::host_allocation_count(), allocations);

    // The probe, unlike the meter, accepts creation without a dictionary and records what it was
    // given, which shows that the host passes none instead of an empty one.
    auto probe = make_box(probe_class_name, nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(static_cast<ProbeRecord*>(probe->instance())->had_dictionary, 0);
}

// An empty dictionary still counts as a dictionary, so had_dictionary is 1 in every case. The
// marker is read as an integer, so 3.9 becomes 3, and it stays -1 when the name is absent.
TEST(BoxCreation, SavedDictionaryReachesTheRoutineAsItsArgument) {
    const std::vector<std::pair<Dictionary, int64_t>> cases = {
        {{{"marker", {long_atom(7)}}}, 7},
        {{{"marker", floats({3.9})}}, 3},
        {{{"other", {long_atom(7)}}}, -1},
        {{}, -1},
    };
    for (const auto& [saved, marker] : cases) {
        // Class defaults are off, so what the probe finds is what was saved.
        auto box = make_box(probe_class_name, &saved, false);
        ASSERT_NE(box, nullptr);
        const auto& record = *static_cast<ProbeRecord*>(box->instance());
        EXPECT_EQ(record.had_dictionary, 1);
        EXPECT_EQ(record.marker, marker);
    }
}

TEST(BoxCreation, UnknownClassIsRefused) {
    prepare_host();
    std::string error;
    EXPECT_EQ(Box::create("no.such~", nullptr, true, error), nullptr);
    // The message must contain the class name, so the user can tell which box could not be made.
    EXPECT_NE(error.find("no.such~"), std::string::npos);
}

// Saved rectangles and the ones both views must report after creation, each as x, y, width and
// height.
struct RectCase {
    const char* what;
    Dictionary saved;
    std::vector<double> patching, presentation;
};

// The presentation rectangle is copied from the patching one when it is not saved, including when
// the patching one is itself the fallback 0, 0, 5, 100. A saved one is kept untouched.
TEST(BoxCreation, MissingPresentationRectEqualsPatchingRect) {
    const std::vector<RectCase> cases = {
        {"patching only",
         {{"patching_rect", floats({10, 20, 30, 40})}},
         {10, 20, 30, 40},
         {10, 20, 30, 40}},
        {"both",
         {{"patching_rect", floats({10, 20, 30, 40})},
          {"presentation_rect", floats({1, 2, 3, 50})}},
         {10, 20, 30, 40},
         {1, 2, 3, 50}},
        {"neither", {}, {0, 0, 5, 100}, {0, 0, 5, 100}},
        // Saved rectangles are taken as they are, even where "oksize" would
        // not allow them.
        {"outside the size limits",
         {{"patching_rect", floats({0, 0, 0.5, 10})}},
         {0, 0, 0.5, 10},
         {0, 0, 0.5, 10}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto box = make_box(meter_class_name, &c.saved);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(rect_values(box->rect(View::patching)), c.patching);
        EXPECT_EQ(rect_values(box->rect(View::presentation)), c.presentation);
    }
}

TEST(BoxCreation, ResizeGoesThroughOksizeAndSaveKeepsTheResult) {
    const Dictionary saved = {{"patching_rect", floats({7, 8, 5, 100})}};
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    // The request of 0.5 by 10 is raised to the minimum of 1 by 30, while the position 7, 8 stays.
    EXPECT_EQ(rect_values(box->resize(View::patching, 0.5, 10)),
              (std::vector<double>{7, 8, 1, 30}));
    // The two views share a rectangle just at creation; resizing one afterwards leaves the other
    // at 5 by 100.
    EXPECT_EQ(rect_values(box->rect(View::presentation)), (std::vector<double>{7, 8, 5, 100}));

    Dictionary kept = box->save();
    // Must stop the test when it fails: with fewer than two entries, size() - 2 would wrap around
    // and index out of bounds.
    ASSERT_GE(kept.size(), 2u);
    // The rectangles are saved last, patching before presentation, and the saved size is the
    // corrected one, not the one requested.
    EXPECT_EQ(kept[kept.size() - 2].first, "patching_rect");
    EXPECT_EQ(numbers(kept[kept.size() - 2].second), (std::vector<double>{7, 8, 1, 30}));
    EXPECT_EQ(kept.back().first, "presentation_rect");
    // These names must stay out of the saved dictionary. slidercolor, for one, is another name for
    // bgcolor, so saving it would store the same colour twice.
    for (const auto& [name, value] : kept) {
        EXPECT_NE(name, "active");
        EXPECT_NE(name, "slidercolor");
        EXPECT_NE(name, "level");
    }
    // What was saved makes the same box again.
    auto again = make_box(meter_class_name, &kept);
    ASSERT_NE(again, nullptr);
    // Saving the second box gives as many entries as the first, so a round trip neither adds nor
    // loses any.
    EXPECT_EQ(again->save().size(), kept.size());
    EXPECT_EQ(rect_values(again->rect(View::patching)), (std::vector<double>{7, 8, 1, 30}));
}

TEST(BoxAttributes, PaintAttributesRepaintAndUnknownNamesAreRefused) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    // Starts after creation, so each case sees just the events of its own set_attr; take() empties
    // the log between cases.
    EventLog log;
    // One attribute write: whether it is accepted and which events it must cause.
    struct Case {
        const char* name;
        Atoms value;
        bool accepted;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"drawpeakhold", {long_atom(0)}, true, {"redraw attribute"}},
        {"interval", {long_atom(5)}, true, {}},
        {"slidercolor", floats({0.1, 0.2, 0.3, 1}), true, {"redraw attribute"}},
        {"no_such_attribute", {long_atom(1)}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(box->set_attr(c.name, c.value, error), c.accepted);
        // The error text must be filled exactly when the write is refused. An out-of-range value
        // is no refusal: interval 5 is accepted and clipped, without a redraw.
        EXPECT_EQ(error.empty(), c.accepted);
        EXPECT_EQ(describe(log.take()), c.events);
    }
    // The clip filter ran; the alias wrote the attribute it names.
    EXPECT_EQ(attr(*box, "interval"), std::vector<double>{10});
    EXPECT_EQ(attr(*box, "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
}

// Mode decides which threshold can be edited: 0 disables threshold_linear, 1 disables
// threshold_db. Going back to 0 shows that the disabling is also lifted again.
TEST(BoxAttributes, DisabledStateFollowsTheBox) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    // The default mode 0 was applied at creation.
    EXPECT_FALSE(box->attr_disabled("threshold_db"));
    EXPECT_TRUE(box->attr_disabled("threshold_linear"));
    std::string error;
    ASSERT_TRUE(box->set_attr("mode", {long_atom(1)}, error)) << error;
    EXPECT_TRUE(box->attr_disabled("threshold_db"));
    EXPECT_FALSE(box->attr_disabled("threshold_linear"));
    ASSERT_TRUE(box->set_attr("mode", {long_atom(0)}, error)) << error;
    EXPECT_FALSE(box->attr_disabled("threshold_db"));
    EXPECT_TRUE(box->attr_disabled("threshold_linear"));
}

TEST(BoxMessages, UnknownOrHostOnlyMessagesAreRefused) {
    const Dictionary saved;
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    for (const char* name : {"bang", "paint", "dsp64"}) {
        // Declared inside the loop, so text from an earlier refusal cannot satisfy the check for
        // this one.
        std::string error;
        EXPECT_FALSE(box->send(name, {}, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(BoxQueries, AssistAndDrawParams) {
    const Dictionary saved = {{"bgcolor", floats({0.25, 0.5, 0.75, 1})}};
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    // The first argument picks the side, 1 for inlets and 2 for outlets; the second is the index
    // counted from the left.
    EXPECT_EQ(box->assist(1, 0), std::optional<std::string>("(float/signal) Input to Meter"));
    EXPECT_EQ(box->assist(2, 1), std::optional<std::string>("(int) Channel for Amplitude Output"));
    // An index beyond the last outlet yields no text instead of that of a neighbouring outlet.
    EXPECT_EQ(box->assist(2, 7), std::nullopt);
    // The background is taken from the box's own bgcolor, here the saved one, and the meter asks
    // for no border.
    const pvk_box_drawparams p = box->drawparams();
    EXPECT_EQ(p.border_size, 0.0f);
    EXPECT_EQ(p.background.red, 0.25);
    EXPECT_EQ(p.background.blue, 0.75);
}

}  // namespace
}  // namespace box_test
