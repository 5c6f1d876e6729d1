// Levels are linear amplitudes everywhere in the records; decibels appear
// only at the edges, through these two conversions.
#pragma once

// Below this linear amplitude (-100 dB) a level counts as silence.
inline constexpr double meter_silence_floor = 0.00001;
// Decibel value of silence.
inline constexpr double meter_db_silence = -999.0;

// 20 log10(a) above the silence floor, otherwise -999 (not-a-number too).
double amplitude_to_db(double amplitude);
// 10^(x / 20) above -70 dB, otherwise 0 (not-a-number too).
double db_to_amplitude(double db);
