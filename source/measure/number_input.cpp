/*
 * Shows a number from the inlet on channel 0: the int and db handlers convert their argument and
 * pass it to the float handler, which stores it, sends it and restarts the hold clock for a new
 * peak.
 */
#include "measure/number_input.h"

#include "class/shared_field.h"
#include "measure/hold_time.h"
#include "measure/level_conversion.h"
#include "report/hold_release.h"

bool is_new_peak(double value, double peak, int32_t hold_samples) {
    return value > peak || hold_samples <= 0;
}

void meter_float(meter_object* x, double value) {
    meter_channel& channel = load_shared(x->channels)[0];
    const bool new_peak =
        is_new_peak(value, load_shared(channel.peak), load_shared(channel.hold_samples));
    // Shown as given: no clamping.
    store_shared(channel.amplitude, value);
    if (new_peak) {
        store_shared(channel.peak, value);
        store_shared(channel.hold_samples, meter_hold_length(load_shared(x->samplerate)));
    }
    // The channel index goes out before the level it belongs to.
    outlet_int(x->int_outlet, 0);
    outlet_float(x->float_outlet, value);
    jbox_redraw(&x->box_header);
    if (new_peak) {
        clock_delay(x->hold_clock, meter_hold_tick_ms);
    }
}

// Keeps the low 32 bits: 4294967297 is shown as 1.
void meter_int(meter_object* x, int64_t value) {
    meter_float(x, static_cast<double>(static_cast<int32_t>(value)));
}

void meter_db(meter_object* x, double db) { meter_float(x, db_to_amplitude(db)); }
