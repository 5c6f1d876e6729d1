// What the host asks of a box: its draw parameters, its notifications and
// the descriptions of its inlet and outlets.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Handler of "getdrawparams": no border, the box's bgcolor as background.
pvk_err meter_getdrawparams(meter_object* x, pvk_patcherview* view, pvk_box_drawparams* params);

// Handler of "notify": the host's box layer handles every notification.
pvk_err meter_notify(meter_object* x, pvk_symbol* s, pvk_symbol* msg, void* sender, void* data);

// Handler of "assist": writes the description into `text`, or leaves it
// untouched where there is none.
void meter_assist(meter_object* x, void* box, int64_t kind, int64_t index, char* text);

// The description of inlet (kind 1) or outlet (kind 2) `index` in `mode`, or
// null when there is none.
const char* meter_assist_text(int64_t kind, int64_t index, uint8_t mode);
