// Module-wide values: written once by ext_main, before any instance exists,
// and only read afterwards, from any thread.
#pragma once

#include "pavok.h"

struct meter_symbol_set {
    pvk_symbol* orientation;
    pvk_symbol* display_range;
    pvk_symbol* threshold_db;
    pvk_symbol* threshold_linear;
    pvk_symbol* getnuminputchannels;
    pvk_symbol* bgcolor;
    pvk_symbol* inactivecoldcolor;
    pvk_symbol* inactivewarmcolor;
    pvk_symbol* coldcolor;
    pvk_symbol* warmcolor;
    pvk_symbol* hotcolor;
    pvk_symbol* overloadcolor;
    pvk_symbol* level;  // from the object family's symbol set
};

extern pvk_class* meter_class;
extern pvk_symbol_table* meter_common_symbols;
extern meter_symbol_set meter_symbols;

extern "C" PVK_MODULE_EXPORT void ext_main(void* r);
