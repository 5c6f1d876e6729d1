// Host entries the module calls refuse what the host did not make: a record
// that merely looks like a box, null, or a dead box get an error or nothing,
// and cause no event.
#include <gtest/gtest.h>

#include "box_fixture.hpp"

namespace box_test {
namespace {

// Runs every entry twice, with a zeroed record on the stack and with null. Entries that return
// something must give an error, null or 0; the void ones are judged by the empty log at the end.
TEST(HostEntries, RefuseRecordsTheHostDidNotMake) {
    prepare_host();
    EventLog log;
    pvk_signal_box lookalike{};  // a box header the host never allocated
    pvk_object* object = &lookalike.header;
    pvk_symbol* bgcolor = gensym("bgcolor");
    for (pvk_signal_box* b : {&lookalike, static_cast<pvk_signal_box*>(nullptr)}) {
        SCOPED_TRACE(b == nullptr ? "null" : "lookalike");
        void* x = b;
        // Starts with recognisable values, so the checks at the end of the pass show that a
        // refused read leaves the caller's size alone.
        pvk_size size{1, 2};
        pvk_rect rect{};
        pvk_rgba rgba{};
        EXPECT_EQ(jbox_new(b, 0, 0, nullptr), PVK_ERR_INVALID_PTR);
        EXPECT_EQ(jbox_notify(b, nullptr, nullptr, nullptr, nullptr), PVK_ERR_INVALID_PTR);
        EXPECT_EQ(jbox_get_patching_size(b, &size), PVK_ERR_INVALID_PTR);
        EXPECT_EQ(jbox_set_presentation_size(b, &size), PVK_ERR_INVALID_PTR);
        // `object` points into the lookalike in both passes, so the null pass has to choose null
        // explicitly.
        EXPECT_EQ(jbox_get_rect_for_view(b != nullptr ? object : nullptr, nullptr, &rect),
                  PVK_ERR_INVALID_PTR);
        EXPECT_EQ(attr_dictionary_process(x, nullptr), PVK_ERR_INVALID_PTR);
        // Accepts any error code here; the exact codes for colour reads are checked in
        // ColourReadsCheckTheAttribute.
        EXPECT_NE(object_attr_getjrgba(x, bgcolor, &rgba), PVK_ERR_NONE);
        EXPECT_EQ(object_attr_setdisabled(x, bgcolor, 1), PVK_ERR_INVALID_PTR);
        EXPECT_EQ(object_attr_touch(x, bgcolor), PVK_ERR_INVALID_PTR);
        EXPECT_EQ(intout(x), nullptr);
        EXPECT_EQ(floatout(x), nullptr);
        EXPECT_EQ(sys_getdspobjdspstate(b != nullptr ? object : nullptr), 0);
        EXPECT_EQ(object_method_imp(x, gensym("getnuminputchannels"), x, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr),
                  nullptr);
        dsp_add64(b != nullptr ? object : nullptr, object, nullptr, 0, nullptr);
        z_jbox_dsp_setup(b, 1);
        z_jbox_dsp_free(b);
        jbox_redraw(b);
        jbox_ready(b);
        jbox_free(b);
        EXPECT_EQ(size.width, 1);
        EXPECT_EQ(size.height, 2);
    }
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(object_alloc(nullptr), nullptr);
    // A pointer that is no class must be refused as well, not just null.
    EXPECT_EQ(object_alloc(reinterpret_cast<pvk_class*>(&lookalike)), nullptr);
}

// An atom of object type is not enough to count as a dictionary: the object it holds must be one
// the host made. An empty argument list finds none either.
TEST(HostEntries, DictionariesAreFoundOnlyWhereTheHostPutThem) {
    prepare_host();
    pvk_signal_box lookalike{};
    pvk_atom args[2] = {minihost::long_atom(3), {}};
    args[1].type = PVK_ARG_OBJECT;
    args[1].value.o = &lookalike.header;
    EXPECT_EQ(object_dictionaryarg(2, args), nullptr);
    EXPECT_EQ(object_dictionaryarg(0, nullptr), nullptr);
    // The 42 must survive the refused read, since callers may preset a fallback value there.
    int64_t value = 42;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<pvk_dictionary*>(&lookalike),
                                 gensym("orientation"), &value),
              PVK_ERR_INVALID_PTR);
    EXPECT_EQ(value, 42);
}

TEST(HostEntries, ColourReadsCheckTheAttribute) {
    const minihost::Dictionary saved = {{"coldcolor", floats({0.5, 0.25, 0.125, 1})}};
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    void* x = box->instance();
    // Values that no case expects from a successful read, so an output written despite an error is
    // noticed.
    const pvk_rgba untouched{9, 9, 9, 9};
    struct Case {
        const char* attr;
        pvk_err result;
        pvk_rgba expected;
    };
    const Case cases[] = {
        {"coldcolor", PVK_ERR_NONE, {0.5, 0.25, 0.125, 1}},
        {"no_such_color", PVK_ERR_NOT_FOUND, untouched},
        {"interval", PVK_ERR_GENERIC, untouched},  // one value, not a colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        // Reset for each case, so a colour read by an earlier case cannot hide a missing write or
        // look like a wrong one.
        pvk_rgba rgba = untouched;
        EXPECT_EQ(object_attr_getjrgba(x, gensym(c.attr), &rgba), c.result);
        EXPECT_EQ(rgba.red, c.expected.red);
        EXPECT_EQ(rgba.alpha, c.expected.alpha);
    }
    // The attribute exists here, so the error comes from the missing output pointer alone.
    EXPECT_EQ(object_attr_getjrgba(x, gensym("coldcolor"), nullptr), PVK_ERR_INVALID_PTR);
    EXPECT_EQ(object_attr_touch(x, gensym("no_such_attribute")), PVK_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace box_test
