// The perform routine allocates nothing and computes no logarithm. This
// binary replaces the global allocation functions with counting ones and
// wraps malloc and the logarithms, so it runs alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "core/levels.h"
#include "meter_box.h"

namespace {

std::atomic<bool> counting{false};
// Where the test keeps its own blocks, so the optimiser cannot drop them.
std::atomic<void*> kept{nullptr};
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> logarithms{0};

void note(std::atomic<int64_t>& counter) {
    if (counting.load(std::memory_order_relaxed)) {
        counter.fetch_add(1, std::memory_order_relaxed);
    }
}

void* counted_new(std::size_t size) {
    note(allocations);
    return std::malloc(size == 0 ? 1 : size);
}

void* counted_aligned_new(std::size_t size, std::align_val_t align) {
    note(allocations);
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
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
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = counted_aligned_new(size, align)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return counted_aligned_new(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return counted_aligned_new(size, align);
}
// These operators pair with the replacements above, which take their blocks
// from malloc; the compiler cannot see that pairing once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// The C allocator and the logarithms: this binary is linked with the
// linker's wrapping of these names, so every call from the test and the
// module's core comes here first.
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* p, std::size_t size);
double __real_log10(double x);
double __real_log(double x);

void* __wrap_malloc(std::size_t size) {
    note(allocations);
    return __real_malloc(size);
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
    note(allocations);
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* p, std::size_t size) {
    note(allocations);
    return __real_realloc(p, size);
}
double __wrap_log10(double x) {
    note(logarithms);
    return __real_log10(x);
}
double __wrap_log(double x) {
    note(logarithms);
    return __real_log(x);
}
}

namespace {

using meter_test::longs;

// A signal that rises, holds, falls, goes silent and carries non-finite
// samples, so that every branch of the measurement runs.
double sample_at(int64_t vector, int64_t frame, int64_t channel) {
    const int64_t phase = (vector / 50 + channel) % 5;
    switch (phase) {
        case 0:
            return 0.8 * std::sin(0.05 * static_cast<double>(frame + vector));
        case 1:
            return 0.0;
        case 2:
            return frame == 3 ? std::numeric_limits<double>::infinity() : 0.1;
        case 3:
            return frame % 2 == 0 ? std::numeric_limits<double>::quiet_NaN() : -0.4;
        default:
            return 1e-7;
    }
}

TEST(PerformAllocation, ManyPerformCallsAllocateNothing) {
    struct Case {
        int64_t channels;
        int64_t frames;
        int64_t mode;
    };
    const Case cases[] = {{1, 64, 0}, {8, 64, 1}, {2, 0, 0}, {3, 17, 0}, {2, 4096, 1}};
    for (const Case& c : cases) {
        auto box = meter_test::make_box({{"mode", longs({c.mode})}});
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->dsp(c.channels, 44100.0, c.frames, true));
        meter_object& x = meter_test::record_of(*box);

        const int64_t vectors = 1000;
        std::vector<std::vector<std::vector<double>>> signal(static_cast<size_t>(vectors));
        std::vector<std::vector<double*>> inputs(static_cast<size_t>(vectors));
        for (int64_t v = 0; v < vectors; ++v) {
            auto& channels = signal[static_cast<size_t>(v)];
            channels.resize(static_cast<size_t>(c.channels));
            for (int64_t k = 0; k < c.channels; ++k) {
                auto& samples = channels[static_cast<size_t>(k)];
                // Never empty, so each channel has a real pointer.
                samples.resize(static_cast<size_t>(c.frames) + 1);
                for (int64_t f = 0; f < c.frames; ++f) {
                    samples[static_cast<size_t>(f)] = sample_at(v, f, k);
                }
                inputs[static_cast<size_t>(v)].push_back(samples.data());
            }
        }

        const int64_t host_calls = minihost::host_allocation_count();
        allocations = 0;
        logarithms = 0;
        counting = true;
        // The first call schedules the report clock, which the host does
        // without allocating too.
        int64_t ran = 0;
        for (int64_t v = 0; v < vectors; ++v) {
            ran +=
                box->perform(inputs[static_cast<size_t>(v)].data(), c.channels, c.frames) ? 1 : 0;
        }
        counting = false;
        EXPECT_EQ(ran, vectors);
        EXPECT_EQ(x.kick_pending, 0);
        EXPECT_EQ(allocations.load(), 0) << c.channels << " x " << c.frames;
        EXPECT_EQ(logarithms.load(), 0) << c.channels << " x " << c.frames;
        EXPECT_EQ(minihost::host_allocation_count(), host_calls);
    }
}

// The counters see what they are meant to see, so a zero above means
// something.
TEST(PerformAllocation, TheCountersCount) {
    counting = true;
    allocations = 0;
    logarithms = 0;
    auto* on_the_heap = new std::vector<double>(16);
    kept = on_the_heap;
    const int64_t from_new = allocations.load();
    void* block = std::malloc(32);
    kept = block;
    const int64_t from_malloc = allocations.load() - from_new;
    // The meter's own conversion, whose logarithm the routine must not take.
    const double db = amplitude_to_db(0.5);
    counting = false;
    std::free(block);
    delete on_the_heap;
    EXPECT_GT(from_new, 0);
    EXPECT_EQ(from_malloc, 1);
    EXPECT_NEAR(db, -6.0206, 1e-4);
    EXPECT_EQ(logarithms.load(), 1);
}

}  // namespace
