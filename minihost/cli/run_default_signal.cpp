/*
 * Describes a four-channel signal as JSON and hands out the same object on each call. Two small
 * helpers in make_description, sine and part, write the nested entries. The part lengths there and
 * the 8 s in default_signal belong together and must be changed together.
 */
#include "run_default_signal.hpp"

namespace minihost::cli {

namespace {

Json make_description() {
    const Json silence = {{"kind", "silence"}};
    auto sine = [](double freq, double db) {
        return Json{{"kind", "sine"}, {"freq", freq}, {"db", db}};
    };
    auto part = [](double ms, Json signal) {
        return Json{{"ms", ms}, {"signal", std::move(signal)}};
    };

    const Json bursts = {{"kind", "sequence"},
                         {"loop", true},
                         {"parts", {part(400, sine(1000, -6.0)), part(400, silence)}}};

    // After 500 ms of silence, 7.5 s at 30 dB a second take the tone 225 dB down.
    const Json decay = {
        {"kind", "sequence"},
        {"parts",
         {part(500, silence),
          part(7500, {{"kind", "decay"}, {"db_per_s", 30.0}, {"signal", sine(220, 0.0)}})}}};

    const Json noise = {{"kind", "noise"}, {"db", -20.0}, {"seed", 7}};
    const Json over_full_scale = {
        {"kind", "sequence"},
        {"parts", {part(3000, noise), part(40, sine(500, 4.0)), part(4960, noise)}}};

    Json steps_parts = Json::array();
    for (const double db : {-40.0, -30.0, -20.0, -10.0, -3.0}) {
        steps_parts.push_back(part(900, sine(440, db)));
        steps_parts.push_back(part(400, silence));
    }
    // Five steps of 1300 ms make 6500 ms; this fills them up to 8000.
    steps_parts.push_back(part(1500, silence));
    const Json steps = {{"kind", "sequence"}, {"parts", steps_parts}};

    return Json::array({bursts, decay, over_full_scale, steps});
}

}  // namespace

const DefaultSignal& default_signal() {
    static const DefaultSignal signal{make_description(), 8.0, 48000.0};
    return signal;
}

}  // namespace minihost::cli
