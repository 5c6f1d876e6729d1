#include "class/meter_lifecycle.h"

#include "class/host_routine.h"
#include "class/module_values.h"
#include "measure/channel_records.h"
#include "report/hold_release.h"
#include "report/report_ticks.h"

namespace {

// The host draws the first inlet, draws no frame, draws the inlets last,
// treats the box as transparent and lets it grow in both directions.
constexpr int64_t meter_box_flags = PVK_BOX_DRAWFIRSTIN | PVK_BOX_NODRAWBOX | PVK_BOX_DRAWINLAST |
                                    PVK_BOX_TRANSPARENT | PVK_BOX_GROWBOTH;

// Value of `mode` until the attribute system applies one: no valid mode, so
// the first applied value always takes effect.
constexpr uint8_t mode_unset = 255;

// The saved orientation, before the other attributes are applied: applying it
// again then finds no change and keeps the saved box size.
uint8_t saved_orientation(pvk_dictionary* d) {
    int64_t value = 0;
    if (dictionary_getlong(d, meter_symbols.orientation, &value) != PVK_ERR_NONE) {
        return 0;
    }
    return static_cast<uint8_t>(value & 0xff);
}

void destroy_clock(pvk_clock* clock) { freeobject(reinterpret_cast<pvk_object*>(clock)); }

// Everything the instance owns goes, then the box, which ends the record.
void release_instance(meter_object* x) {
    z_jbox_dsp_free(&x->box_header);
    destroy_clock(x->db_clock);
    destroy_clock(x->linear_clock);
    destroy_clock(x->hold_clock);
    // Null when creation ran out of memory; the host ignores a null block.
    sysmem_freeptr(x->channels);
    jbox_free(&x->box_header);
}

}  // namespace

meter_object* meter_new(pvk_symbol* /*name*/, int16_t argc, pvk_atom* argv) {
    pvk_dictionary* d = object_dictionaryarg(argc, argv);
    if (d == nullptr) {
        return nullptr;
    }
    auto* x = static_cast<meter_object*>(object_alloc(meter_class));
    if (x == nullptr) {
        return nullptr;
    }
    x->orientation = saved_orientation(d);

    jbox_new(&x->box_header, meter_box_flags, argc, argv);
    // Messages at the left inlet reach the class's message table.
    x->box_header.first_inlet = x;
    // The left inlet is also the signal inlet, and takes a multichannel
    // connection.
    z_jbox_dsp_setup(&x->box_header, 1);
    x->box_header.signal_flags |= PVK_SIGNAL_FLAG_MULTICHANNEL;

    x->mode = mode_unset;
    x->db_clock = clock_new(x, as_method(&meter_db_tick));
    x->linear_clock = clock_new(x, as_method(&meter_linear_tick));
    x->report_clock = x->db_clock;
    x->hold_clock = clock_new(x, as_method(&meter_hold_tick));
    x->kick_pending = 1;

    // The outlet made first is the rightmost: channel numbers right, levels
    // left.
    x->int_outlet = intout(x);
    x->float_outlet = floatout(x);

    x->samplerate = static_cast<double>(sys_getsr());

    x->channel_count = 1;
    x->channels = static_cast<meter_channel*>(sysmem_newptr(sizeof(meter_channel)));
    if (x->channels == nullptr) {
        // Every other part indexes the array unchecked: no instance without
        // its first record.
        release_instance(x);
        return nullptr;
    }
    meter_clear_channel(x->channels[0]);
    x->level = 0.0;

    attr_dictionary_process(x, d);
    jbox_ready(&x->box_header);
    x->in_oksize = 0;
    return x;
}

void meter_free(meter_object* x) { release_instance(x); }
