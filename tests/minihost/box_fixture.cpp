/*
 * Builds the boxes that the host's own tests work on and collects what the probe's clocks report.
 * make_box runs prepare_host first, so the module is loaded and the probe class registered before
 * a box is created. Ticks land in one process-wide list behind a mutex, and take_probe_ticks
 * empties it, so a test gets what ran since the last take, whichever box it came from.
 */
#include "box_fixture.hpp"

#include <gtest/gtest.h>

namespace box_test {
namespace {

pvk_class* probe_class = nullptr;

std::mutex ticks_mutex;
std::vector<ProbeTick> ticks;

void probe_tick(ProbeRecord* x) {
    std::lock_guard lock(ticks_mutex);
    ticks.push_back({x, minihost::now()});
}

void* probe_new(pvk_symbol* /*name*/, int16_t argc, pvk_atom* argv) {
    pvk_dictionary* d = object_dictionaryarg(argc, argv);
    auto* x = static_cast<ProbeRecord*>(object_alloc(probe_class));
    if (x == nullptr) {
        return nullptr;
    }
    jbox_new(&x->box, 0, argc, argv);
    x->box.first_inlet = x;
    for (pvk_outlet*& o : x->outlets) {
        o = intout(x);
    }
    x->clock = clock_new(x, reinterpret_cast<pvk_method>(&probe_tick));
    x->had_dictionary = d != nullptr ? 1 : 0;
    // A dictionary without the entry ends at -1 just as no dictionary does; had_dictionary is what
    // tells the two apart.
    if (d == nullptr || dictionary_getlong(d, gensym("marker"), &x->marker) != PVK_ERR_NONE) {
        x->marker = -1;
    }
    jbox_ready(&x->box);
    return x;
}

// Leaves its clock scheduled: the host must silence it.
void probe_free(ProbeRecord* x) { jbox_free(&x->box); }

// Each outlet, in the order made, sends its position in that order.
void probe_int(ProbeRecord* x, int64_t /*n*/) {
    for (int64_t k = 0; k < 3; ++k) {
        outlet_int(x->outlets[k], k);
    }
}

// Scheduling again before the tick is due replaces it, so two calls in a row give one tick, 10
// after the second.
void probe_schedule(ProbeRecord* x) { clock_delay(x->clock, 10); }

void register_probe() {
    probe_class = class_new(probe_class_name, reinterpret_cast<pvk_method>(&probe_new),
                            reinterpret_cast<pvk_method>(&probe_free),
                            static_cast<int64_t>(sizeof(ProbeRecord)), nullptr,
                            int64_t{PVK_ARG_LIST}, int64_t{PVK_ARG_NONE});
    ASSERT_NE(probe_class, nullptr);
    jbox_initclass(probe_class, 0);
    class_addmethod(probe_class, reinterpret_cast<pvk_method>(&probe_int), "int",
                    int64_t{PVK_ARG_LONG}, int64_t{PVK_ARG_NONE});
    class_addmethod(probe_class, reinterpret_cast<pvk_method>(&probe_schedule), "schedule",
                    int64_t{PVK_ARG_NONE});
    ASSERT_EQ(class_register(gensym("box"), probe_class), PVK_ERR_NONE);
}

}  // namespace

void prepare_host() {
    // The initialiser of a static local runs once even when several threads arrive together; the
    // others wait until it is done.
    static const bool prepared = [] {
        std::string error;
        EXPECT_TRUE(minihost::load_module(ZELL_MODULE_PATH, error)) << error;
        register_probe();
        return true;
    }();
    (void)prepared;
}

std::vector<ProbeTick> take_probe_ticks() {
    std::lock_guard lock(ticks_mutex);
    std::vector<ProbeTick> taken;
    // The swap leaves the shared list empty under the same lock, so no tick is lost between
    // copying and clearing or handed out twice.
    taken.swap(ticks);
    return taken;
}

std::unique_ptr<minihost::Box> make_box(const char* class_name, const minihost::Dictionary* saved,
                                        bool defaults) {
    prepare_host();
    std::string error;
    auto box = minihost::Box::create(class_name, saved, defaults, error);
    EXPECT_NE(box, nullptr) << error;
    return box;
}

std::vector<double> rect_values(const pvk_rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace box_test
