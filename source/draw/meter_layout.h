// Geometry shared by the four painters: the clip area's length, the channels
// across the box, and the bar and clip areas along the bars. Plain
// functions: no host calls.
#pragma once

#include <cstdint>

// Length of the clip area for a clip_size value: 9 Normal, 15 Extended,
// 0 Disabled, and 9 for any other value.
double meter_clip_length(uint8_t clip_size);

struct meter_layout {
    int32_t drawn_count;       // channels 0 .. drawn_count - 1 are drawn
    double channel_thickness;  // distance between band starts
    double channel_gap;        // bars are this much thinner than their band
    double margin;             // offset of the first band
};

// Channels across `extent` pixels: as many of `channel_count` as are each at
// least 3 pixels thick, or one filling the whole extent. A count below 1
// lays out one channel.
meter_layout meter_channel_layout(int32_t channel_count, double extent);

// Start of channel j's band across the bars.
double meter_band_start(const meter_layout& layout, int32_t j);
// Thickness of every bar.
double meter_bar_thickness(const meter_layout& layout);

// Along horizontal bars, which grow from x = 0 to the right.
struct meter_horizontal_values {
    double right_edge;  // W - 1, truncated
    double bar_length;  // the bar area runs from 0 to here
    double clip_start;  // bar_length + 1
    double clip_end;    // clip_start + clip_length
};
meter_horizontal_values meter_horizontal_layout(double width, double clip_length);

// Along vertical bars, which grow from the bottom upwards.
struct meter_vertical_values {
    double clip_area_top;     // 0
    double clip_area_bottom;  // clip_length
    double bar_area_top;      // clip_length + 1
    double bar_area_bottom;   // H, truncated
    double bar_length;        // bar_area_bottom - bar_area_top
};
meter_vertical_values meter_vertical_layout(double height, double clip_length);
