// Measuring: the chain set-up that sizes the channel array, the perform
// routine that measures each signal vector, and the numbers that arrive at
// the inlet in place of a signal.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/levels.h"
#include "core/peak_kernels.h"
#include "meter.h"

// The grouped update of the peak kernels writes a record's measured fields
// where a meter_levels keeps them, and nothing else of the record.
static_assert(offsetof(meter_channel, amplitude) == offsetof(meter_levels, amplitude));
static_assert(offsetof(meter_channel, peak) == offsetof(meter_levels, peak));
static_assert(offsetof(meter_channel, hold_samples) == offsetof(meter_levels, hold_samples));

namespace {

// The number of channels arriving at the signal inlet, as the chain answers.
int32_t arriving_channel_count(meter_object* x, pvk_object* chain) {
    void* const inlet = reinterpret_cast<void*>(intptr_t{0});
    void* answer = object_method_imp(chain, meter_symbols.getnuminputchannels, x, inlet, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(answer));
}

}  // namespace

/* ----------------------------------------------------------- chain set-up */

void meter_resize_channels(meter_object* x, int32_t count) {
    meter_channel* block = load_shared(x->channels);
    int32_t capacity = load_shared(x->channel_capacity);
    if (count > capacity) {
        // A fresh block rather than a resize: a paint or tick may still be
        // reading the old one, which is kept until the box is freed. Doubling
        // bounds how many blocks a box ever keeps.
        const int32_t doubled = capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
        const int32_t wanted = count > doubled ? count : doubled;
        int slot = 0;
        while (slot < meter_retired_block_slots && x->retired_channels[slot] != nullptr) {
            ++slot;
        }
        void* grown = nullptr;
        if (slot < meter_retired_block_slots) {
            grown = sysmem_newptr(int64_t{wanted} * static_cast<int64_t>(sizeof(meter_channel)));
        }
        if (grown != nullptr) {
            auto* records = static_cast<meter_channel*>(grown);
            for (int32_t k = 0; k < wanted; ++k) {
                meter_clear_channel(records[k]);
            }
            x->retired_channels[slot] = block;
            std::atomic_ref<meter_channel*>(x->channels).store(records, std::memory_order_release);
            store_shared(x->channel_capacity, wanted);
            block = records;
            capacity = wanted;
        }
    }
    // Refused or not, the set-up starts from cleared records. When the
    // allocator refuses to grow the block, the old count stays: every other
    // part indexes the array unchecked.
    const int32_t kept = count <= capacity ? count : load_shared(x->channel_count);
    for (int32_t k = 0; k < kept; ++k) {
        meter_clear_channel(block[k]);
    }
    std::atomic_ref<int32_t>(x->channel_count).store(kept, std::memory_order_release);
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

/* ------------------------------------------------------------- perform */

void meter_perform64(pvk_object* object, pvk_object* /*chain*/, double** ins, int64_t numins,
                     double** /*outs*/, int64_t /*numouts*/, int64_t sampleframes,
                     int64_t /*flags*/, void* /*userparam*/) {
    // The object is the box header at the start of the record.
    auto* x = reinterpret_cast<meter_object*>(object);
    // The chain set-up, the only writer of these two, never runs meanwhile.
    const meter_channel_view view = meter_read_channels(x);
    meter_channel* channels = view.records;
    const int64_t count = view.count;
    const int32_t hold_length = meter_hold_length(load_shared(x->samplerate));

    const int64_t measured = numins < count ? numins : count;
    // Groups of channels scanned and updated together by the kernel chosen
    // at load, where it can; then the rest: the peaks of a block of channels
    // at a time, and each record's update with the levels in registers.
    // Fewer channels than a group, or vectors longer than a group takes,
    // skip the call, which costs a one-channel box of short vectors about a
    // tenth of its time.
    const int64_t grouped =
        measured < peak_measure_group || sampleframes > peak_measure_longest
            ? 0
            : peak_measure_groups(
                  ins, measured, sampleframes,
                  level_records{channels, static_cast<int64_t>(sizeof(meter_channel))},
                  hold_length);
    constexpr int64_t block = 16;
    double peaks[block];
    for (int64_t first = grouped; first < measured; first += block) {
        const int64_t n = measured - first < block ? measured - first : block;
        peak_scan(ins + first, n, sampleframes, peaks);
        for (int64_t j = 0; j < n; ++j) {
            meter_channel& channel = channels[first + j];
            const meter_levels before{load_shared(channel.amplitude), load_shared(channel.peak),
                                      load_shared(channel.hold_samples)};
            const meter_levels after = measure_vector(before, peaks[j], sampleframes, hold_length);
            store_shared(channel.amplitude, after.amplitude);
            store_shared(channel.peak, after.peak);
            store_shared(channel.hold_samples, after.hold_samples);
        }
    }

    if (load_shared(x->kick_pending) != 0) {
        store_shared(x->kick_pending, int32_t{0});
        clock_delay(load_shared(x->report_clock), 0);
    }
}

/* -------------------------------------------------------- number input */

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
    outlet_int(x->int_outlet, 0);
    outlet_float(x->float_outlet, value);
    jbox_redraw(&x->box_header);
    if (new_peak) {
        clock_delay(x->hold_clock, meter_hold_tick_ms);
    }
}

void meter_int(meter_object* x, int64_t value) {
    meter_float(x, static_cast<double>(static_cast<int32_t>(value)));
}

void meter_db(meter_object* x, double db) { meter_float(x, db_to_amplitude(db)); }
