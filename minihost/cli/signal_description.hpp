// A test signal's description, read and checked once, independent of the
// sample rate and before any file is opened: sine, constant, silence,
// noise and audio files, one description per channel or one for all, and
// timed sequences and decays built from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_atoms.hpp"

namespace minihost::cli {

// Signal elements nest (a decay of a sequence of decays ...) at most this
// deep; deeper descriptions are refused rather than followed.
constexpr int signal_nesting_limit = 32;

// One element of a description; which fields count depends on the kind.
struct SignalElement {
    enum class Kind { silence, constant, sine, noise, file, sequence, decay };
    Kind kind = Kind::silence;
    double value = 0;      // constant
    double freq = 0;       // sine
    double amp = 1;        // sine, noise
    uint64_t seed = 0;     // noise
    std::string path;      // file
    int64_t channel = -1;  // file: the one file channel it reads, -1 for "the same as the output"
    std::vector<double> part_ms;  // sequence: how long each part of `inner` plays
    bool loop = false;            // sequence
    double db_per_s = 0;          // decay, of inner[0]
    // The elements this one is made of: the signal of a decay, or the parts'
    // signals of a sequence in order.
    std::vector<SignalElement> inner;
};

// A checked description: one element per channel (the last serves further
// channels).
struct SignalDescription {
    std::vector<SignalElement> channels;
};

// Reads a description as the script's "play" takes it: an object
// {"kind":"sine","freq":F,"amp":A}, {"kind":"constant","value":V},
// {"kind":"silence"}, {"kind":"noise","amp":A,"seed":S},
// {"kind":"file","path":P}, or an array of such objects, one per channel.
// Nullopt, with error set to one line that starts with `context` (such as
// "signal"), for a description that is malformed or nests too deep.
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
std::optional<SignalDescription> read_signal(const Json& description, const std::string& context,
                                             std::string& error);

}  // namespace minihost::cli
