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
