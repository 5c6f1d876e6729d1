// Paint entry: the handler of "paint".
#pragma once

#include "class/meter_object.h"

void meter_paint(meter_object* x, pvk_patcherview* view);
