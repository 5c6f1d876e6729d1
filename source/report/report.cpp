// The three clocks: the level reports in decibels and in linear amplitudes,
// sent every `interval` milliseconds while audio runs for channels that moved
// beyond the threshold, and the release of held peaks of numbers sent to the
// inlet while no signal is connected.
#include <cmath>
#include <cstdint>

#include "core/levels.h"
#include "meter.h"

namespace {

// A whole-field copy of a record's levels for the threshold test; amplitude
// and peak may come from different vectors, which at worst delays a report.
meter_report_levels snapshot(const meter_channel& channel) {
    return meter_report_levels{load_shared(channel.amplitude), load_shared(channel.peak),
                               load_shared(channel.reported_amplitude),
                               load_shared(channel.reported_peak)};
}

// One redraw request per tick at most.
void request_redraw_once(meter_object* x, bool& requested) {
    if (!requested) {
        jbox_redraw(&x->box_header);
        requested = true;
    }
}

// Linear level of channel 0 for the `level` attribute's listeners.
void publish_level(meter_object* x, double amplitude) {
    store_shared(x->level, amplitude);
    object_attr_touch(x, meter_symbols.level);
}

// Reports go on only while the host runs audio for the box.
void reschedule_while_audio_on(meter_object* x) {
    if (sys_getdspobjdspstate(&x->box_header.header) != 0) {
        clock_delay(load_shared(x->report_clock), clamp_report_interval(load_shared(x->interval)));
    }
}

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

void meter_db_tick(meter_object* x) {
    if (load_shared(x->dsp_running) == 0) {
        return;
    }
    bool redraw_requested = false;
    // One reading of the array for the whole tick: a set-up meanwhile may
    // replace it, but the block read stays valid and holds the count read.
    const meter_channel_view channels = meter_read_channels(x);
    for (int32_t k = 0; k < channels.count; ++k) {
        meter_channel& channel = channels.records[k];
        if (!channel_changed_db(snapshot(channel), load_shared(x->threshold_db))) {
            continue;
        }
        const double amplitude = load_shared(channel.amplitude);
        store_shared(channel.reported_peak, load_shared(channel.peak));
        store_shared(channel.reported_amplitude, amplitude);
        if (k == 0) {
            publish_level(x, amplitude);
        }
        outlet_int(x->int_outlet, k);
        outlet_float(x->float_outlet, amplitude_to_db(amplitude));
        request_redraw_once(x, redraw_requested);
    }
    reschedule_while_audio_on(x);
}

void meter_linear_tick(meter_object* x) {
    if (load_shared(x->dsp_running) == 0) {
        return;
    }
    bool redraw_requested = false;
    const meter_channel_view channels = meter_read_channels(x);
    for (int32_t k = 0; k < channels.count; ++k) {
        meter_channel& channel = channels.records[k];
        const meter_report_levels seen = snapshot(channel);
        if (!channel_changed_linear(seen, load_shared(x->threshold_linear))) {
            continue;
        }
        double amplitude = load_shared(channel.amplitude);
        if (!(amplitude >= meter_silence_floor)) {
            amplitude = 0.0;
            store_shared(channel.amplitude, amplitude);
        }
        const double reported = load_shared(channel.reported_amplitude);
        // Exact comparison; not-a-number counts as equal.
        if (amplitude < reported || amplitude > reported) {
            if (k == 0) {
                publish_level(x, amplitude);
            }
            outlet_int(x->int_outlet, k);
            outlet_float(x->float_outlet, amplitude);
        }
        store_shared(channel.reported_amplitude, amplitude);
        store_shared(channel.reported_peak, load_shared(channel.peak));
        request_redraw_once(x, redraw_requested);
    }
    reschedule_while_audio_on(x);
}

void meter_hold_tick(meter_object* x) {
    // While a signal is connected the perform routine counts the holds.
    if (load_shared(x->dsp_running) != 0) {
        return;
    }
    bool rescheduled = false;
    bool redraw_requested = false;
    const meter_channel_view channels = meter_read_channels(x);
    for (int32_t k = 0; k < channels.count; ++k) {
        meter_channel& channel = channels.records[k];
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
