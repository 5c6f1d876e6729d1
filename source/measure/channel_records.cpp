/*
 * Each field is zeroed by its own shared store, so a concurrent reader can see a half-cleared
 * record.
 */
#include "measure/channel_records.h"

#include "class/shared_field.h"

void meter_clear_channel(meter_channel& channel) {
    store_shared(channel.amplitude, 0.0);
    store_shared(channel.peak, 0.0);
    store_shared(channel.hold_samples, int32_t{0});
    store_shared(channel.reported_amplitude, 0.0);
    store_shared(channel.reported_peak, 0.0);
}
