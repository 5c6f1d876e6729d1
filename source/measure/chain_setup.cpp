#include "measure/chain_setup.h"

#include <cstdint>

#include "class/module_values.h"
#include "class/shared_field.h"
#include "measure/channel_records.h"
#include "measure/meter_perform.h"

namespace {

// The number of channels arriving at the signal inlet, as the chain answers.
int32_t arriving_channel_count(meter_object* x, pvk_object* chain) {
    void* const inlet = reinterpret_cast<void*>(intptr_t{0});
    void* answer = object_method_imp(chain, meter_symbols.getnuminputchannels, x, inlet, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(answer));
}

}  // namespace

void meter_resize_channels(meter_object* x, int32_t count) {
    const int64_t bytes = int64_t{count} * static_cast<int64_t>(sizeof(meter_channel));
    meter_channel* old_block = load_shared(x->channels);
    void* block = old_block == nullptr ? sysmem_newptr(bytes) : sysmem_resizeptr(old_block, bytes);
    if (block != nullptr) {
        store_shared(x->channels, static_cast<meter_channel*>(block));
        store_shared(x->channel_count, count);
    }
    // Refused or not, the set-up starts from cleared records: every other part
    // indexes the array unchecked, so the old block and count stay when the
    // allocator refuses.
    meter_channel* records = load_shared(x->channels);
    const int32_t kept = load_shared(x->channel_count);
    for (int32_t k = 0; k < kept; ++k) {
        meter_clear_channel(records[k]);
    }
    store_shared(x->level, 0.0);
}

void meter_dsp64(meter_object* x, pvk_object* chain, int16_t* counts, double samplerate,
                 int64_t /*maxvector*/, int64_t /*flags*/) {
    // Asked before the connection is looked at, connected or not.
    const int32_t arriving = arriving_channel_count(x, chain);

    if (counts[0] != 0) {
        dsp_add64(chain, &x->box_header.header, meter_perform64, 0, nullptr);
        store_shared(x->samplerate, samplerate);
        store_shared(x->kick_pending, int32_t{1});
        store_shared(x->dsp_running, uint8_t{1});
        // Every other part indexes the array unchecked: never fewer than one.
        const int32_t wanted = arriving < 1 ? 1 : arriving;
        if (wanted == load_shared(x->channel_count)) {
            return;
        }
        meter_resize_channels(x, wanted);
        jbox_redraw(&x->box_header);
        return;
    }

    store_shared(x->dsp_running, uint8_t{0});
    store_shared(x->kick_pending, int32_t{0});
    // Also at a count of 1: the single record is always cleared.
    meter_resize_channels(x, 1);
    jbox_redraw(&x->box_header);
}
