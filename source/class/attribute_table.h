// The eighteen attributes of zell.meter~, in registration order, with all
// their properties.
#pragma once

#include "pavok.h"

// Adds the attributes to a class being defined. Start-up only.
void meter_add_attributes(pvk_class* c);
