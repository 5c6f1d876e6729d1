// What one paint reads from the instance and its channels. The perform
// routine and the attribute setters write these fields on other threads, so
// a paint reads each of them once, whole, and draws from that reading.
#pragma once

#include <cstdint>

struct meter_object;
struct meter_channel;

struct meter_paint_inputs {
    const meter_channel* channels;
    int32_t channel_count;
    uint8_t clip_size;
    bool active;
    bool drawpeakhold;
    double low;  // display_range, dB
    double high;
};

struct meter_channel_reading {
    double amplitude;
    double peak;
    int32_t hold_samples;
};

meter_paint_inputs meter_read_paint_inputs(const meter_object* x);

// Channel j of a paint's reading; j below channel_count.
meter_channel_reading meter_read_channel(const meter_paint_inputs& in, int32_t j);

// Whether the paint has channel j to read (the array is there and holds it).
bool meter_has_channel(const meter_paint_inputs& in, int32_t j);

// Whether the channel's held peak is to be drawn.
bool meter_marker_shown(const meter_paint_inputs& in, const meter_channel_reading& c);
