// Audio-chain set-up: sizing of the channel array to the inlet's channels,
// registration of the perform routine and the kick of the first report.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Handler of "dsp64".
void meter_dsp64(meter_object* x, pvk_object* chain, int16_t* counts, double samplerate,
                 int64_t maxvector, int64_t flags);

// Makes `channels` hold `count` cleared records and sets `channel_count` to
// `count` and `level` to 0. When the host allocator refuses, the old block
// and its count stay (their records cleared all the same), so the array
// always holds `channel_count` valid records.
void meter_resize_channels(meter_object* x, int32_t count);
