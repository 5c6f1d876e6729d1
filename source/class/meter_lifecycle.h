// Creation and free of a zell.meter~ instance.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Builds a complete instance from the box dictionary among the creation
// arguments; null when there is no dictionary or no memory for it.
meter_object* meter_new(pvk_symbol* name, int16_t argc, pvk_atom* argv);

// Takes the instance out of the audio chain, destroys its clocks, releases
// its channel array and frees the box, which ends the record.
void meter_free(meter_object* x);
