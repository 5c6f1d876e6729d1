// The instance record of a zell.meter~ box. Every attribute value is the
// field of the same name; the host reaches attribute fields by offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "measure/meter_channel.h"
#include "pavok.h"

struct meter_object {
    pvk_signal_box box_header;  // the host's box; must be first
    uint8_t active;
    double samplerate;
    uint8_t mode;             // 0 decibel, 1 linear, 255 until first applied
    pvk_clock* report_clock;  // db_clock or linear_clock, not owned
    pvk_clock* db_clock;
    pvk_clock* linear_clock;
    pvk_clock* hold_clock;
    int32_t kick_pending;
    int32_t interval;  // ms between level reports
    double bar_area_top;
    double bar_area_bottom;
    double clip_area_top;
    double clip_area_bottom;
    uint8_t orientation;  // 0 vertical, 1 horizontal
    uint8_t in_oksize;
    double threshold_db;
    double threshold_linear;
    double display_range[2];  // low, high in dB
    uint8_t clip_size;        // 0 Normal, 1 Extended, 2 Disabled
    uint8_t dsp_running;
    pvk_rgba bgcolor;
    pvk_rgba inactivecoldcolor;
    pvk_rgba inactivewarmcolor;
    pvk_rgba coldcolor;
    pvk_rgba warmcolor;
    pvk_rgba hotcolor;
    pvk_rgba overloadcolor;
    pvk_outlet* float_outlet;  // left: the level
    meter_channel* channels;   // channel_count records, owned
    int32_t channel_count;     // at least 1
    pvk_outlet* int_outlet;    // right: the channel number
    double level;              // linear amplitude of channel 0 at its last report
    uint8_t drawpeakhold;
};

// The host treats the record as a box: plain layout, its box header first.
static_assert(std::is_standard_layout_v<meter_object>);
static_assert(offsetof(meter_object, box_header) == 0);
static_assert(offsetof(pvk_signal_box, header) == 0);
