// The box's life and what the host asks of it: creation and free, sizing,
// draw parameters, notifications and the descriptions of inlet and outlets.
#include <cstdio>

#include "core/geometry.h"
#include "core/levels.h"
#include "meter.h"

namespace {

// The host draws the first inlet, draws no frame, draws the inlets last,
// treats the box as transparent and lets it grow in both directions.
constexpr int64_t meter_box_flags = PVK_BOX_DRAWFIRSTIN | PVK_BOX_NODRAWBOX | PVK_BOX_DRAWINLAST |
                                    PVK_BOX_TRANSPARENT | PVK_BOX_GROWBOTH;

constexpr int64_t assist_inlet = 1;
constexpr int64_t assist_outlet = 2;

// The saved orientation, before the other attributes are applied: applying it
// again then finds no change and keeps the saved box size.
uint8_t saved_orientation(pvk_dictionary* d) {
    int64_t value = 0;
    if (dictionary_getlong(d, meter_symbols.orientation, &value) != PVK_ERR_NONE) {
        return orientation_vertical;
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
    for (meter_channel* retired : x->retired_channels) {
        sysmem_freeptr(retired);
    }
    jbox_free(&x->box_header);
}

}  // namespace

/* ---------------------------------------------------- creation and free */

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

    x->mode = mode_not_applied;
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

    for (meter_channel*& retired : x->retired_channels) {
        retired = nullptr;
    }
    x->channel_count = 1;
    x->channel_capacity = 1;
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
    // A saved value the filters never saw (an empty one, or none with the
    // defaults left out) must not leave the report tick without a pause.
    x->interval = clamp_report_interval(x->interval);
    jbox_ready(&x->box_header);
    x->in_oksize = 0;
    return x;
}

void meter_free(meter_object* x) { release_instance(x); }

/* --------------------------------------------------------------- sizing */

pvk_size meter_allowed_size(uint8_t orientation, pvk_size proposal) {
    const meter_size asked{proposal.width, proposal.height};
    meter_size allowed{};
    switch (orientation) {
        case orientation_vertical:
            allowed = meter_vertical_box_size(asked);
            break;
        case orientation_horizontal:
            allowed = meter_horizontal_box_size(asked);
            break;
        default:
            return proposal;
    }
    return pvk_size{allowed.width, allowed.height};
}

int64_t meter_oksize(meter_object* x, pvk_rect* proposal) {
    // The host may ask again while the box is being resized from here: the
    // inner call leaves the proposal to the outer one.
    if (x->in_oksize != 0) {
        return 0;
    }
    x->in_oksize = 1;
    const pvk_size allowed = meter_allowed_size(load_shared(x->orientation),
                                                pvk_size{proposal->width, proposal->height});
    proposal->width = allowed.width;
    proposal->height = allowed.height;
    x->in_oksize = 0;
    return 0;
}

/* ------------------------------------------------------ host's questions */

pvk_err meter_getdrawparams(meter_object* x, pvk_patcherview* /*view*/,
                            pvk_box_drawparams* params) {
    params->border_size = 0.0f;
    return object_attr_getjrgba(x, meter_symbols.bgcolor, &params->background);
}

pvk_err meter_notify(meter_object* x, pvk_symbol* s, pvk_symbol* msg, void* sender, void* data) {
    return jbox_notify(&x->box_header, s, msg, sender, data);
}

const char* meter_assist_text(int64_t kind, int64_t index, uint8_t mode) {
    if (kind == assist_inlet && index == 0) {
        return "(float/signal) Input to Meter";
    }
    if (kind != assist_outlet) {
        return nullptr;
    }
    if (index == 1) {
        return "(int) Channel for Amplitude Output";
    }
    if (index != 0) {
        return nullptr;
    }
    switch (mode) {
        case mode_decibel:
            return "(float) Amplitude (in dB)";
        case mode_linear:
            return "(float) Amplitude (linear)";
        default:
            return nullptr;
    }
}

void meter_assist(meter_object* x, void* /*box*/, int64_t kind, int64_t index, char* text) {
    const char* description = meter_assist_text(kind, index, load_shared(x->mode));
    if (description != nullptr) {
        std::snprintf(text, PVK_ASSIST_TEXT_MAX, "%s", description);
    }
}
