// Test signals for the script command's "play" and for "minihost run":
// sine, constant, silence, noise and audio files, one description per
// channel or one for all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace minihost::cli {

class SignalSource {
public:
    virtual ~SignalSource() = default;
    // Writes the next `frames` samples of every channel: outs[c][0..frames).
    // Channels past the end of a file, and samples past its end, are 0.
    virtual void fill(double* const* outs, int64_t channels, int64_t frames) = 0;
};

// From a signal description as the script's "play" takes it: an object
// {"kind":"sine","freq":F,"amp":A}, {"kind":"constant","value":V},
// {"kind":"silence"}, {"kind":"noise","amp":A,"seed":S},
// {"kind":"file","path":P}, or an array of such objects, one per channel
// (the last repeats for further channels). Null and error set when the
// description is malformed or a file cannot be read.
std::unique_ptr<SignalSource> make_signal(const nlohmann::json& description,
                                          double samplerate, std::string& error);

}  // namespace minihost::cli
