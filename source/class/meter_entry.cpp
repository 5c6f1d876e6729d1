// The module's entry point, called once by the host after loading.
#include "class/meter_class.h"
#include "class/module_values.h"

void ext_main(void* /*r*/) {
    meter_common_symbols = common_symbols_gettable();
    // Of the host's patcher and box symbols and the object family's interface
    // symbols the meter reads only "level", so only it is interned here.
    meter_symbols.level = gensym("level");
    meter_define_class();
}
