/* A module whose box makes calls the host must refuse, for the host's
 * refusals as a user sees them: its class takes the meter's name so that
 * "minihost script --module" drives it.
 *   int    reads a colour attribute the class does not have
 *   float  asks to redraw a box the host never made
 *   bang   starts a clock whose tick reschedules itself with no delay */
#include "pavok.h"

PVK_MODULE_EXPORT void ext_main(void* r);

typedef struct faulty_box {
    pvk_signal_box box;
    pvk_clock* clock;
} faulty_box;

static pvk_class* faulty_class;

static void faulty_tick(faulty_box* x) { clock_delay(x->clock, 0); }

static void* faulty_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    (void)name;
    faulty_box* x = (faulty_box*)object_alloc(faulty_class);
    if (x == NULL) {
        return NULL;
    }
    jbox_new(&x->box, 0, argc, argv);
    x->box.first_inlet = x;
    x->clock = clock_new(x, (pvk_method)&faulty_tick);
    jbox_ready(&x->box);
    return x;
}

static void faulty_free(faulty_box* x) {
    freeobject((pvk_object*)x->clock);
    jbox_free(&x->box);
}

static void faulty_int(faulty_box* x, int64_t n) {
    (void)n;
    pvk_rgba color;
    object_attr_getjrgba(x, gensym("foo"), &color);
}

static void faulty_float(faulty_box* x, double f) {
    (void)x;
    (void)f;
    pvk_signal_box lookalike = {{NULL, NULL}, NULL, 0, NULL};
    jbox_redraw(&lookalike);
}

static void faulty_bang(faulty_box* x) { clock_delay(x->clock, 0); }

void ext_main(void* r) {
    (void)r;
    faulty_class =
        class_new("zell.meter~", (pvk_method)&faulty_new, (pvk_method)&faulty_free,
                  (int64_t)sizeof(faulty_box), NULL, (int64_t)PVK_ARG_LIST, (int64_t)PVK_ARG_NONE);
    jbox_initclass(faulty_class, 0);
    class_addmethod(faulty_class, (pvk_method)&faulty_int, "int", (int64_t)PVK_ARG_LONG,
                    (int64_t)PVK_ARG_NONE);
    class_addmethod(faulty_class, (pvk_method)&faulty_float, "float", (int64_t)PVK_ARG_FLOAT,
                    (int64_t)PVK_ARG_NONE);
    class_addmethod(faulty_class, (pvk_method)&faulty_bang, "bang", (int64_t)PVK_ARG_NONE);
    class_register(gensym("box"), faulty_class);
}
