// The perform routine: measures each signal vector into the channel records.
#pragma once

#include <cstdint>

#include "class/meter_object.h"

// Added to the chain by meter_dsp64; runs on the audio thread. Allocates
// nothing, takes no lock, computes no logarithm, and calls the host only to
// schedule the first report after a set-up.
void meter_perform64(pvk_object* x, pvk_object* chain, double** ins, int64_t numins, double** outs,
                     int64_t numouts, int64_t sampleframes, int64_t flags, void* userparam);
