/*
 * Answers the host's queries about a box: drawing and notifications go through host calls, while
 * the help text is chosen by a function that needs only kind, index and mode, not an instance.
 */
#include "class/host_queries.h"

#include <cstdio>

#include "class/module_values.h"
#include "class/shared_field.h"

namespace {
constexpr int64_t assist_inlet = 1;
constexpr int64_t assist_outlet = 2;
}  // namespace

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
    // Tested before the mode, so this outlet has its text even while the mode is still 255.
    if (index == 1) {
        return "(int) Channel for Amplitude Output";
    }
    if (index != 0) {
        return nullptr;
    }
    switch (mode) {
        case 0:
            return "(float) Amplitude (in dB)";
        case 1:
            return "(float) Amplitude (linear)";
        // With mode 255, before one is applied, the level outlet has no text.
        default:
            return nullptr;
    }
}

void meter_assist(meter_object* x, void* /*box*/, int64_t kind, int64_t index, char* text) {
    const char* description = meter_assist_text(kind, index, load_shared(x->mode));
    if (description != nullptr) {
        // Longer text would be cut to fit, with its terminating zero kept.
        std::snprintf(text, PVK_ASSIST_TEXT_MAX, "%s", description);
    }
}
