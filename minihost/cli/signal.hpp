// Test signals for the script command's "play" and for "minihost run":
// sine, constant, silence, noise and audio files, one description per
// channel or one for all, and timed sequences and decays built from them.
//
// A signal is read once into a SignalDescription (checked, independent of
// the sample rate, no file opened), then made into a SignalSource for one
// sample rate, which opens the files it names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "json_atoms.hpp"
#include "signal_description.hpp"

namespace minihost::cli {

class SignalSource {
public:
    virtual ~SignalSource() = default;
    // Writes the next `frames` samples of every channel: outs[c][0..frames).
    // Channels past the end of a file, and samples past its end, are 0.
    virtual void fill(double* const* outs, int64_t channels, int64_t frames) = 0;
    // How many channels the description names: the length of a list, the
    // channel count of a file, else 1. Further channels repeat the last.
    virtual int64_t described_channels() const = 0;
    // Frames until every channel has ended (a file, a sequence without
    // "loop"), or -1 when some channel goes on for ever.
    virtual int64_t length() const = 0;
};

// The source of a description at one sample rate. Null, with error set to
// one line starting with `context`, when a file cannot be read or a part's
// frame count does not fit.
std::unique_ptr<SignalSource> make_signal(const SignalDescription& description, double samplerate,
                                          const std::string& context, std::string& error);

// Both steps at once, errors starting with "signal".
std::unique_ptr<SignalSource> make_signal(const Json& description, double samplerate,
                                          std::string& error);

}  // namespace minihost::cli
