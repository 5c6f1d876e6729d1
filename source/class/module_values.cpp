/*
 * Defines the module-wide values, all null until start-up fills them.
 */
#include "class/module_values.h"

pvk_class* meter_class = nullptr;
pvk_symbol_table* meter_common_symbols = nullptr;
meter_symbol_set meter_symbols{};
