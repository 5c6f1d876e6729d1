#include "measure/meter_perform.h"

#include "class/shared_field.h"
#include "measure/hold_time.h"
#include "measure/vector_measure.h"

void meter_perform64(pvk_object* object, pvk_object* /*chain*/, double** ins, int64_t numins,
                     double** /*outs*/, int64_t /*numouts*/, int64_t sampleframes,
                     int64_t /*flags*/, void* /*userparam*/) {
    // The object is the box header at the start of the record.
    auto* x = reinterpret_cast<meter_object*>(object);
    // The chain set-up, the only writer of these two, never runs meanwhile.
    meter_channel* channels = load_shared(x->channels);
    const int64_t count = load_shared(x->channel_count);
    const int32_t hold_length = meter_hold_length(load_shared(x->samplerate));

    for (int64_t k = 0; k < numins && k < count; ++k) {
        meter_channel& channel = channels[k];
        const double vector_max = vector_peak(ins[k], sampleframes);
        const meter_levels before{load_shared(channel.amplitude), load_shared(channel.peak),
                                  load_shared(channel.hold_samples)};
        const meter_levels after = measure_vector(before, vector_max, sampleframes, hold_length);
        store_shared(channel.amplitude, after.amplitude);
        store_shared(channel.peak, after.peak);
        store_shared(channel.hold_samples, after.hold_samples);
    }

    if (load_shared(x->kick_pending) != 0) {
        store_shared(x->kick_pending, int32_t{0});
        clock_delay(load_shared(x->report_clock), 0);
    }
}
