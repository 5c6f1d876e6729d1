// The colour reads a paint makes allocate nothing: every painter reads its
// colours through object_attr_getjrgba on the paint thread. This binary
// replaces the global allocation functions with counting ones, so it runs
// alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "box_fixture.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};

void* counted_new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = counted_new(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_new(size); }
// These operators pair with the replacements above, which take their blocks
// from malloc; the compiler cannot see that pairing once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace box_test {
namespace {

TEST(ColourRead, AllocatesNothing) {
    const minihost::Dictionary saved = {{"coldcolor", floats({0.5, 0.25, 0.125, 1})}};
    auto box = make_box(meter_class_name, &saved);
    ASSERT_NE(box, nullptr);
    void* x = box->instance();
    // Every colour of the class (four floats), and a rectangle of the box,
    // which the host keeps in its own box state. Symbols are made before
    // counting: interning a new text allocates.
    const std::optional<minihost::ClassInfo> info = minihost::find_class(meter_class_name);
    ASSERT_TRUE(info.has_value());
    std::vector<pvk_symbol*> names = {gensym("patching_rect")};
    for (const minihost::AttributeInfo& a : info->attributes) {
        if (a.type == "float64" && a.size == 4) {
            names.push_back(gensym(a.name.c_str()));
        }
    }
    ASSERT_GE(names.size(), 4u);

    std::vector<pvk_rgba> colours(names.size());
    int64_t failures = 0;
    allocations.store(0);
    counting.store(true);
    for (int round = 0; round < 100; ++round) {
        for (size_t k = 0; k < names.size(); ++k) {
            failures += object_attr_getjrgba(x, names[k], &colours[k]) != PVK_ERR_NONE ? 1 : 0;
        }
    }
    counting.store(false);

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(failures, 0);
    // The reads answered the values, not just no error.
    const pvk_rect rect = box->rect(minihost::View::patching);
    EXPECT_EQ(colours[0].red, rect.x);
    EXPECT_EQ(colours[0].blue, rect.width);
    EXPECT_EQ(colours[0].alpha, rect.height);
    bool saw_cold = false;
    for (size_t k = 0; k < names.size(); ++k) {
        if (std::string(names[k]->name) == "coldcolor") {
            saw_cold = true;
            EXPECT_EQ(colours[k].red, 0.5);
            EXPECT_EQ(colours[k].green, 0.25);
            EXPECT_EQ(colours[k].blue, 0.125);
            EXPECT_EQ(colours[k].alpha, 1.0);
        }
    }
    EXPECT_TRUE(saw_cold);
}

}  // namespace
}  // namespace box_test
