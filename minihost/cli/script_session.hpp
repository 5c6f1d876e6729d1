// The state of one script run: the single box of the class, whether it was
// freed, and the last audio chain set-up (which "play" follows).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "command_class.hpp"
#include "json_atoms.hpp"
#include "minihost/minihost.hpp"
#include "script_fields.hpp"
#include "script_output.hpp"
#include "signal_play.hpp"

namespace minihost::cli {

// The signal shape of the chain, and whether its inlet is connected.
struct DspSetup : PlayShape {
    bool connected = false;
};

class ScriptSession {
public:
    explicit ScriptSession(ScriptOutput& output) : output_(output) {}

    // Runs one command object. Throws MalformedLine for a line that cannot
    // run; a refusal is written as an error event.
    void run(const Json& command);

    ScriptOutput& output() { return output_; }

    // The live box; a Refusal when there is none (before "new", after "free").
    Box& box();
    bool has_box() const { return box_ != nullptr; }
    // The result of a "new": the box it made, or null when it made none.
    void adopt_box(std::unique_ptr<Box> box);
    void free_box();

    void set_dsp(const DspSetup& setup) { dsp_ = setup; }
    const std::optional<DspSetup>& dsp() const { return dsp_; }

private:
    ScriptOutput& output_;
    // Why there is no box, for the refusals that say so.
    enum class Absence { not_yet, not_made, freed };

    std::unique_ptr<Box> box_;
    Absence absence_ = Absence::not_yet;
    std::optional<DspSetup> dsp_;
};

}  // namespace minihost::cli
