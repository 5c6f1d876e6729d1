// The module's entry point and the zell.meter~ class: its messages, its
// registration and the module-wide values.
#include <cstdint>

#include "meter.h"

pvk_class* meter_class = nullptr;
// Kept for the module's lifetime as the host hands it out at start-up; the
// meter reads none of it today, but the table is fetched once, first, as the
// object family's modules do.
pvk_symbol_table* meter_common_symbols = nullptr;
meter_symbol_set meter_symbols{};

namespace {

// A message with one argument type code; the type list ends with 0.
void add_message(pvk_class* c, pvk_method handler, const char* name, int64_t type) {
    class_addmethod(c, handler, name, type, int64_t{PVK_ARG_NONE});
}

void add_messages(pvk_class* c) {
    add_message(c, as_method(&meter_dsp64), "dsp64", PVK_ARG_DIRECT);
    add_message(c, as_method(&meter_int), "int", PVK_ARG_LONG);
    add_message(c, as_method(&meter_float), "float", PVK_ARG_FLOAT);
    add_message(c, as_method(&meter_db), "db", PVK_ARG_FLOAT);
    add_message(c, as_method(&meter_paint), "paint", PVK_ARG_DIRECT);
    add_message(c, as_method(&meter_getdrawparams), "getdrawparams", PVK_ARG_DIRECT);
    add_message(c, as_method(&meter_notify), "notify", PVK_ARG_DIRECT);
    add_message(c, as_method(&meter_oksize), "oksize", PVK_ARG_DIRECT);
    add_message(c, as_method(&meter_assist), "assist", PVK_ARG_DIRECT);
}

void intern_module_symbols() {
    meter_symbols.orientation = gensym("orientation");
    meter_symbols.display_range = gensym("display_range");
    meter_symbols.threshold_db = gensym("threshold_db");
    meter_symbols.threshold_linear = gensym("threshold_linear");
    meter_symbols.getnuminputchannels = gensym("getnuminputchannels");
    meter_symbols.bgcolor = gensym("bgcolor");
    meter_symbols.inactivecoldcolor = gensym("inactivecoldcolor");
    meter_symbols.inactivewarmcolor = gensym("inactivewarmcolor");
    meter_symbols.coldcolor = gensym("coldcolor");
    meter_symbols.warmcolor = gensym("warmcolor");
    meter_symbols.hotcolor = gensym("hotcolor");
    meter_symbols.overloadcolor = gensym("overloadcolor");
}

}  // namespace

void ext_main(void* /*r*/) {
    meter_common_symbols = common_symbols_gettable();
    // Of the host's patcher and box symbols and the object family's interface
    // symbols the meter reads only "level", so only it is interned here.
    meter_symbols.level = gensym("level");
    meter_define_class();
}

void meter_define_class() {
    pvk_class* c = class_new("zell.meter~", as_method(&meter_new), as_method(&meter_free),
                             static_cast<int64_t>(sizeof(meter_object)), nullptr,
                             int64_t{PVK_ARG_LIST}, int64_t{PVK_ARG_NONE});
    c->flags |= PVK_CLASS_FLAG_BOX_DICTIONARY;
    jbox_initclass(c, 0);
    class_dspinitjbox(c);
    add_messages(c);
    meter_add_attributes(c);
    class_register(gensym("box"), c);
    meter_class = c;
    intern_module_symbols();
}
