// The text of `minihost run --signal SIGNAL`: a signal description in JSON as
// the script's "play" takes it, the word "default", or a compact list with
// one entry per channel:
//   sine:FREQ[:AMP]   noise[:AMP[:SEED]]   constant:VALUE   silence   file:PATH
// where AMP is linear (0.5) or in decibels (-6dB), e.g.
// "sine:440:0.5,sine:1000:-12dB,noise:0.1".
#pragma once

#include <optional>
#include <string>

#include "json_atoms.hpp"
#include "signal.hpp"

namespace minihost::cli {

// The checked description, or nullopt with error set to one line naming
// the fault.
std::optional<SignalDescription> read_signal_text(const std::string& text, std::string& error);

// The same description in its JSON form, checked as read_signal_text checks
// it, for what keeps a signal as JSON.
std::optional<Json> parse_signal_text(const std::string& text, std::string& error);

}  // namespace minihost::cli
