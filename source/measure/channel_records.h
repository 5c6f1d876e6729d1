// Clearing of channel records, shared by creation and by the chain set-up.
#pragma once

#include "measure/meter_channel.h"

// Sets every field of the record to 0. Each field is written whole, since
// ticks and painters may look at the record meanwhile.
void meter_clear_channel(meter_channel& channel);
