#include "measure/level_conversion.h"

#include <cmath>

namespace {
// Levels at or below this are shown and sent as silence by the db message.
constexpr double db_input_floor = -70.0;
}  // namespace

double amplitude_to_db(double amplitude) {
    // The comparison is false for not-a-number, which therefore reads as silence.
    return amplitude > meter_silence_floor ? 20.0 * std::log10(amplitude) : meter_db_silence;
}

double db_to_amplitude(double db) { return db > db_input_floor ? std::pow(10.0, db * 0.05) : 0.0; }
