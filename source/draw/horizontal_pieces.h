// The pieces of a horizontal meter: bars grow from x = 0 to the right, the
// clip area follows the bar area after a 1-pixel gap.
#pragma once

#include "draw/meter_frame.h"

// Bar area, then the clip area if there is one, in bgcolor.
void meter_background(const meter_horizontal_frame& f, const meter_layout& layout);

// A bar ending inside the bar area at fraction `level`.
void meter_lower_bar(const meter_horizontal_frame& f, meter_band band, double level);
// The whole bar area, for a level in the upper zone.
void meter_full_bar(const meter_horizontal_frame& f, meter_band band);
// The lit part of the clip area at upper fraction u.
void meter_upper_bar(const meter_horizontal_frame& f, meter_band band, double u);

// A 1-pixel marker just past the lit end of a bar at fraction `level`.
void meter_lower_marker(const meter_horizontal_frame& f, meter_band band, double level);
// A 1-pixel marker in the clip area at upper fraction u.
void meter_upper_marker(const meter_horizontal_frame& f, meter_band band, double u);
// The whole clip area of the channel in overloadcolor; nothing without one.
void meter_full_scale_marker(const meter_horizontal_frame& f, meter_band band);
