// The four painters, chosen by meter_paint from mode and orientation. Each
// lays out the channels for the box rectangle, fills the background and
// draws every drawn channel's bar, then its peak-hold marker.
#pragma once

#include "pavok.h"

struct meter_object;

void meter_paint_db_horizontal(meter_object* x, pvk_graphics* g, pvk_rect rect);
void meter_paint_db_vertical(meter_object* x, pvk_graphics* g, pvk_rect rect);
void meter_paint_linear_horizontal(meter_object* x, pvk_graphics* g, pvk_rect rect);
void meter_paint_linear_vertical(meter_object* x, pvk_graphics* g, pvk_rect rect);
