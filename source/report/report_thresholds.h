// Whether a channel has moved far enough since its last report to be
// reported and redrawn. Comparisons are strict: a change equal to the
// threshold is no change, and a threshold of 0 makes every change count.
#pragma once

#include "measure/meter_channel.h"

// Amplitude or peak moved by more than `threshold_db` decibels; a difference
// that is not a number is no change.
bool channel_changed_db(const meter_channel& channel, double threshold_db);

// Amplitude or peak moved by more than `threshold_linear`, or the amplitude
// is at the silence floor (such a channel always counts as changed).
bool channel_changed_linear(const meter_channel& channel, double threshold_linear);
