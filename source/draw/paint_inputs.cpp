/*
 * Gathers what a paint needs from the instance, loading each field through load_shared. The
 * channel records are not copied at that point, only their pointer and count; meter_read_channel
 * loads a record's levels later. It checks nothing itself, so meter_has_channel must accept the
 * index first.
 */
#include "draw/paint_inputs.h"

#include "class/meter_object.h"
#include "class/shared_field.h"
#include "measure/meter_channel.h"

meter_paint_inputs meter_read_paint_inputs(const meter_object* x) {
    return {load_shared(x->channels),          load_shared(x->channel_count),
            load_shared(x->clip_size),         load_shared(x->active) != 0,
            load_shared(x->drawpeakhold) != 0, load_shared(x->display_range[0]),
            load_shared(x->display_range[1])};
}

meter_channel_reading meter_read_channel(const meter_paint_inputs& in, int32_t j) {
    const meter_channel& c = in.channels[j];
    return {load_shared(c.amplitude), load_shared(c.peak), load_shared(c.hold_samples)};
}

bool meter_has_channel(const meter_paint_inputs& in, int32_t j) {
    return in.channels != nullptr && j >= 0 && j < in.channel_count;
}

bool meter_marker_shown(const meter_paint_inputs& in, const meter_channel_reading& c) {
    return c.hold_samples > 0 && in.drawpeakhold;
}
