// Test signals for the script command's "play" and for "minihost run":
// sine, constant, silence, noise and audio files, one description per
// channel or one for all, and timed sequences and decays built from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "json_atoms.hpp"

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

// From a signal description as the script's "play" takes it: an object
// {"kind":"sine","freq":F,"amp":A}, {"kind":"constant","value":V},
// {"kind":"silence"}, {"kind":"noise","amp":A,"seed":S},
// {"kind":"file","path":P}, or an array of such objects, one per channel
// (the last repeats for further channels). Null and error set when the
// description is malformed or a file cannot be read.
//
// Also understood:
//   "db": D in place of "amp" (sine, noise): amplitude 10^(D/20);
//   {"kind":"file","path":P,"channel":K}: file channel K on every channel
//     this entry serves (without "channel", output channel c reads file
//     channel c);
//   {"kind":"sequence","parts":[{"ms":M,"signal":S},...],"loop":B}: each
//     part's signal for M ms, started afresh; silence after the last part
//     unless "loop" is true;
//   {"kind":"decay","signal":S,"db_per_s":R}: S falling by R dB per second
//     from its start, exactly 0 once 150 dB down.
// Noise is uniform in [-amp, amp]; each channel draws its own stream from
// the seed and the channel number, the same on every run.
std::unique_ptr<SignalSource> make_signal(const Json& description, double samplerate,
                                          std::string& error);

}  // namespace minihost::cli
