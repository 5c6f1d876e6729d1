// Colours of the zones. The interpolation is a plain function; the zone
// colours fetch their attributes by name at every use, so a changed colour
// shows at the next paint.
#pragma once

#include "pavok.h"

struct meter_object;

// (to - from) x f + from, component by component, alpha included.
pvk_rgba meter_mix_color(const pvk_rgba& from, const pvk_rgba& to, double f);

// A colour attribute of the instance, by name; transparent black if the
// host has none.
pvk_rgba meter_fetch_color(meter_object* x, pvk_symbol* attr);

// Lower zone and linear scale: coldcolor at 0, warmcolor at 1.
pvk_rgba meter_lower_color(meter_object* x, double f);
// Upper zone: hotcolor at 0, overloadcolor at 1.
pvk_rgba meter_upper_color(meter_object* x, double u);
