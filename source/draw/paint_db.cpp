// Decibel scale: the bar area shows low .. 0 dB from cold to warm, the clip
// area 0 dB .. high from hot to overload.
#include "draw/horizontal_pieces.h"
#include "draw/meter_painters.h"
#include "draw/paint_inputs.h"
#include "draw/vertical_pieces.h"
#include "draw/zone_levels.h"
#include "measure/level_conversion.h"

namespace {

// Draws each drawn channel with the pieces of the frame's orientation.
template <typename Frame>
void draw_db_channels(const Frame& f, const meter_layout& layout, const meter_paint_inputs& in) {
    // Both limits matter. drawn_count is at least 1 even when there are no channels, and it is
    // lower than the channel count when bands would be thinner than 3 pixels. meter_has_channel
    // ends the loop before a null array or an absent record is read.
    for (int32_t j = 0; j < layout.drawn_count && meter_has_channel(in, j); ++j) {
        const meter_band band{meter_band_start(layout, j), meter_bar_thickness(layout)};
        const meter_channel_reading c = meter_read_channel(in, j);

        const meter_zone_level bar =
            meter_db_bar_level(amplitude_to_db(c.amplitude), in.low, in.high, f.clip_length);
        if (bar.zone == meter_zone::lower) {
            meter_lower_bar(f, band, bar.fraction);
        } else if (bar.zone == meter_zone::upper) {
            // A level in the upper zone has passed through the whole bar area, so that area is lit
            // too.
            meter_upper_bar(f, band, bar.fraction);
            meter_full_bar(f, band);
        }

        if (!meter_marker_shown(in, c)) {
            continue;
        }
        // The held peak is placed separately, so it can fall in another zone than the bar. Drawing
        // it after the bar keeps it visible on top.
        const meter_zone_level marker =
            meter_db_marker_level(amplitude_to_db(c.peak), in.low, in.high);
        if (marker.zone == meter_zone::lower) {
            meter_lower_marker(f, band, marker.fraction);
        } else if (marker.zone == meter_zone::upper) {
            meter_upper_marker(f, band, marker.fraction);
        }
    }
}

}  // namespace

void meter_paint_db_horizontal(meter_object* x, pvk_graphics* g, pvk_rect rect) {
    const meter_paint_inputs in = meter_read_paint_inputs(x);
    const meter_horizontal_frame f = meter_make_horizontal_frame(x, g, rect, in);
    // Two channels in a usable height of 50 get bands starting at 0 and 25, with bars 24 thick.
    const meter_layout layout = meter_channel_layout(in.channel_count, f.canvas.height);
    meter_background(f, layout);
    draw_db_channels(f, layout, in);
}

void meter_paint_db_vertical(meter_object* x, pvk_graphics* g, pvk_rect rect) {
    const meter_paint_inputs in = meter_read_paint_inputs(x);
    const meter_vertical_frame f = meter_make_vertical_frame(x, g, rect, in);
    // Vertical bars stand side by side, so the channels share the width.
    const meter_layout layout = meter_channel_layout(in.channel_count, f.canvas.width);
    meter_background(f, layout);
    draw_db_channels(f, layout, in);
}
