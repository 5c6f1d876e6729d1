/* A module that only counts how often its host starts it. */
#include "pavok.h"

PVK_MODULE_EXPORT int counting_module_calls(void);
PVK_MODULE_EXPORT void ext_main(void* r);

static int calls;

int counting_module_calls(void) { return calls; }

void ext_main(void* r) {
    (void)r;
    ++calls;
}
