// A zell.meter~ box for drawing tests: made through minihost from a saved
// dictionary, its channels set directly in the instance record, painted
// through the host's "paint".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "meter.h"
#include "minihost/minihost.hpp"

namespace draw_test {

// Distinct opaque colours, so every op's colour names its source.
inline constexpr pvk_rgba bg{0.10, 0.10, 0.10, 1.0};
inline constexpr pvk_rgba cold{0.00, 0.75, 0.25, 1.0};
inline constexpr pvk_rgba warm{1.00, 0.75, 0.00, 1.0};
inline constexpr pvk_rgba hot{1.00, 0.50, 0.00, 1.0};
inline constexpr pvk_rgba overload{0.75, 0.00, 0.25, 1.0};
inline constexpr pvk_rgba inactive_cold{0.25, 0.25, 0.25, 1.0};
inline constexpr pvk_rgba inactive_warm{0.50, 0.50, 0.50, 1.0};

struct MeterLook {
    double width = 100;
    double height = 40;
    int mode = 0;         // 0 decibel, 1 linear
    int orientation = 1;  // 0 vertical, 1 horizontal
    int clip_size = 0;
    int channels = 1;
    int active = 1;
    int drawpeakhold = 1;
    double low = -70;
    double high = 6;
};

// Loads the class once per test process.
inline void load_class_once() {
    static const bool loaded = [] {
        ext_main(nullptr);
        return true;
    }();
    (void)loaded;
}

inline minihost::Atoms color_atoms(const pvk_rgba& c) {
    return {minihost::float_atom(c.red), minihost::float_atom(c.green),
            minihost::float_atom(c.blue), minihost::float_atom(c.alpha)};
}

class MeterBox {
public:
    explicit MeterBox(const MeterLook& look) : channels_(look.channels < 1 ? 1 : look.channels) {
        load_class_once();
        using minihost::float_atom;
        using minihost::long_atom;
        const minihost::Dictionary saved{
            {"patching_rect",
             {float_atom(0), float_atom(0), float_atom(look.width), float_atom(look.height)}},
            {"orientation", {long_atom(look.orientation)}},
            {"mode", {long_atom(look.mode)}},
            {"clip_size", {long_atom(look.clip_size)}},
            {"active", {long_atom(look.active)}},
            {"drawpeakhold", {long_atom(look.drawpeakhold)}},
            {"display_range", {float_atom(look.low), float_atom(look.high)}},
            {"bgcolor", color_atoms(bg)},
            {"coldcolor", color_atoms(cold)},
            {"warmcolor", color_atoms(warm)},
            {"hotcolor", color_atoms(hot)},
            {"overloadcolor", color_atoms(overload)},
            {"inactivecoldcolor", color_atoms(inactive_cold)},
            {"inactivewarmcolor", color_atoms(inactive_warm)},
        };
        std::string error;
        box_ = minihost::Box::create("zell.meter~", &saved, true, error);
        if (box_ == nullptr) {
            ADD_FAILURE() << "no box: " << error;
            return;
        }
        if (look.channels > 1) {
            box_->dsp(look.channels, 44100, 64, true);
            box_->audio_off();
        }
    }

    // Made, with as many channel records as the look asks for.
    bool ok() const { return box_ != nullptr && meter()->channel_count == channels_; }
    meter_object* meter() const { return static_cast<meter_object*>(box_->instance()); }
    minihost::Box& box() { return *box_; }

    // Sets one channel's state; a hold of 0 shows no marker.
    void channel(int j, double amplitude, double peak = 0, int32_t hold_samples = 0) {
        meter_channel& c = meter()->channels[j];
        c.amplitude = amplitude;
        c.peak = peak;
        c.hold_samples = hold_samples;
    }

    minihost::Painting paint(minihost::View view = minihost::View::patching) {
        return box_->paint(view);
    }

private:
    int channels_;
    std::unique_ptr<minihost::Box> box_;
};

}  // namespace draw_test
