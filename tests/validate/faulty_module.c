/* A module of box classes that each break one rule a host checks:
 * "zell_test.leaky" keeps a block of host memory per box after its free,
 * "zell_test.outside" paints beyond its box, "zell_test.stuck" never
 * returns from paint, "zell_test.crashing" crashes in paint and
 * "zell_test.storm" has a clock that reschedules itself with no delay
 * once a signal chain is set up, and "zell_test.clinging" leaves its clock,
 * set to tick, behind at its free. Otherwise they are sound. */
#include <signal.h>
#include <stddef.h>

#include "pavok.h"

PVK_MODULE_EXPORT void ext_main(void* r);

typedef struct faulty_box {
    pvk_signal_box box;
    void* block;
    pvk_clock* clock;
} faulty_box;

static pvk_class* leaky_class;
static pvk_class* outside_class;
static pvk_class* stuck_class;
static pvk_class* crashing_class;
static pvk_class* storm_class;
static pvk_class* clinging_class;

static void* make_box(pvk_class* c, int16_t argc, pvk_atom* argv) {
    pvk_dictionary* d = object_dictionaryarg(argc, argv);
    if (d == NULL) {
        return NULL;
    }
    faulty_box* x = (faulty_box*)object_alloc(c);
    if (x == NULL) {
        return NULL;
    }
    jbox_new(&x->box, 0, argc, argv);
    x->box.first_inlet = x;
    x->block = sysmem_newptr(64);
    x->clock = NULL;
    jbox_ready(&x->box);
    return x;
}

static void* leaky_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    return make_box(leaky_class, argc, argv);
}

static void* outside_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    return make_box(outside_class, argc, argv);
}

static void* stuck_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    return make_box(stuck_class, argc, argv);
}

static void* crashing_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    return make_box(crashing_class, argc, argv);
}

static void storm_tick(faulty_box* x) { clock_delay(x->clock, 0); }

static void* storm_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    faulty_box* x = (faulty_box*)make_box(storm_class, argc, argv);
    if (x != NULL) {
        x->clock = clock_new(x, (pvk_method)storm_tick);
    }
    return x;
}

static void clinging_tick(faulty_box* x) { (void)x; }

static void* clinging_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    faulty_box* x = (faulty_box*)make_box(clinging_class, argc, argv);
    if (x != NULL) {
        x->clock = clock_new(x, (pvk_method)clinging_tick);
        clock_delay(x->clock, 5000);
    }
    return x;
}

/* Forgets its block. */
static void leaky_free(faulty_box* x) { jbox_free(&x->box); }

static void outside_free(faulty_box* x) {
    sysmem_freeptr(x->block);
    jbox_free(&x->box);
}

/* A bar one pixel wider than the box. */
static void outside_paint(faulty_box* x, pvk_patcherview* view) {
    pvk_rect r;
    jbox_get_rect_for_view((pvk_object*)x, view, &r);
    pvk_graphics* g = patcherview_get_jgraphics(view);
    jgraphics_rectangle_fill_fast(g, 0, 0, r.width + 1, r.height);
}

static void storm_free(faulty_box* x) {
    if (x->clock != NULL) {
        freeobject((pvk_object*)x->clock);
    }
    outside_free(x);
}

/* The storm starts with the first set-up of a signal chain. */
static void storm_dsp64(faulty_box* x, pvk_object* chain, int16_t* counts, double samplerate,
                        int64_t maxvector, int64_t flags) {
    (void)chain;
    (void)counts;
    (void)samplerate;
    (void)maxvector;
    (void)flags;
    if (x->clock != NULL) {
        clock_delay(x->clock, 0);
    }
}

static void crashing_paint(faulty_box* x, pvk_patcherview* view) {
    (void)x;
    (void)view;
    raise(SIGSEGV);
}

static void stuck_paint(faulty_box* x, pvk_patcherview* view) {
    (void)x;
    (void)view;
    volatile int spinning = 1;
    while (spinning) {
    }
}

/* A box class with at most one method of its own, registered. */
static pvk_class* define(const char* name, pvk_method make, pvk_method free_box,
                         const char* method_name, pvk_method method) {
    pvk_class* c = class_new(name, make, free_box, (int64_t)sizeof(faulty_box), NULL,
                             (int64_t)PVK_ARG_LIST, (int64_t)PVK_ARG_NONE);
    c->flags |= PVK_CLASS_FLAG_BOX_DICTIONARY;
    jbox_initclass(c, 0);
    if (method != NULL) {
        class_addmethod(c, method, method_name, (int64_t)PVK_ARG_DIRECT, (int64_t)PVK_ARG_NONE);
    }
    class_register(gensym("box"), c);
    return c;
}

void ext_main(void* r) {
    (void)r;
    leaky_class =
        define("zell_test.leaky", (pvk_method)leaky_new, (pvk_method)leaky_free, NULL, NULL);
    outside_class = define("zell_test.outside", (pvk_method)outside_new, (pvk_method)outside_free,
                           "paint", (pvk_method)outside_paint);
    stuck_class = define("zell_test.stuck", (pvk_method)stuck_new, (pvk_method)outside_free,
                         "paint", (pvk_method)stuck_paint);
    crashing_class = define("zell_test.crashing", (pvk_method)crashing_new,
                            (pvk_method)outside_free, "paint", (pvk_method)crashing_paint);
    storm_class = define("zell_test.storm", (pvk_method)storm_new, (pvk_method)storm_free, "dsp64",
                         (pvk_method)storm_dsp64);
    /* Frees its block and its box, not its clock. */
    clinging_class = define("zell_test.clinging", (pvk_method)clinging_new,
                            (pvk_method)outside_free, NULL, NULL);
}
