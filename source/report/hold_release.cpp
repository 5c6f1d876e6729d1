#include "report/hold_release.h"

#include <cmath>

#include "class/shared_field.h"
#include "measure/hold_time.h"
#include "measure/level_conversion.h"

int32_t hold_countdown(int32_t hold_samples, double samplerate) {
    return truncate_to_int32(static_cast<double>(hold_samples) - samplerate * 0.1);
}

namespace {

// The hold of this channel ran out: the peak falls back to the level, or a
// level below the floor is cleared and its release sent once.
void release_channel(meter_object* x, meter_channel& channel, int32_t k) {
    const double amplitude = load_shared(channel.amplitude);
    if (amplitude >= meter_silence_floor) {
        store_shared(channel.peak, amplitude);
        return;
    }
    store_shared(channel.amplitude, 0.0);
    store_shared(channel.peak, 0.0);
    const double reported = load_shared(channel.reported_amplitude);
    if (reported != 0.0 && !std::isnan(reported)) {
        outlet_int(x->int_outlet, k);
        outlet_float(x->float_outlet, 0.0);
        if (k == 0) {
            store_shared(x->level, 0.0);
        }
        store_shared(channel.reported_amplitude, 0.0);
    }
}

}  // namespace

void meter_hold_tick(meter_object* x) {
    // While a signal is connected the perform routine counts the holds.
    if (load_shared(x->dsp_running) != 0) {
        return;
    }
    bool rescheduled = false;
    bool redraw_requested = false;
    for (int32_t k = 0; k < load_shared(x->channel_count); ++k) {
        meter_channel& channel = load_shared(x->channels)[k];
        const int32_t hold =
            hold_countdown(load_shared(channel.hold_samples), load_shared(x->samplerate));
        store_shared(channel.hold_samples, hold);
        if (hold > 0) {
            if (!rescheduled) {
                clock_delay(x->hold_clock, meter_hold_tick_ms);
                rescheduled = true;
            }
            continue;
        }
        release_channel(x, channel, k);
        if (!redraw_requested) {
            jbox_redraw(&x->box_header);
            redraw_requested = true;
        }
    }
}
