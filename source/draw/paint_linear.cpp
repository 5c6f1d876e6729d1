// Linear scale: the bar area shows 0 .. full scale from cold to warm; the
// clip area lights only for a held peak at or above full scale.
#include "draw/horizontal_pieces.h"
#include "draw/meter_painters.h"
#include "draw/paint_inputs.h"
#include "draw/vertical_pieces.h"
#include "draw/zone_levels.h"

namespace {

// Draws each drawn channel with the pieces of the frame's orientation;
// `threshold` is the level at or below which nothing is drawn.
template <typename Frame>
void draw_linear_channels(const Frame& f, const meter_layout& layout, const meter_paint_inputs& in,
                          double threshold) {
    for (int32_t j = 0; j < layout.drawn_count && meter_has_channel(in, j); ++j) {
        const meter_band band{meter_band_start(layout, j), meter_bar_thickness(layout)};
        const meter_channel_reading c = meter_read_channel(in, j);

        const meter_zone_level bar = meter_linear_bar_level(c.amplitude, threshold);
        if (bar.zone == meter_zone::lower) {
            meter_lower_bar(f, band, bar.fraction);
        }

        if (!meter_marker_shown(in, c)) {
            continue;
        }
        const meter_zone_level marker = meter_linear_marker_level(c.peak, threshold);
        if (marker.zone == meter_zone::lower) {
            meter_lower_marker(f, band, marker.fraction);
        } else if (marker.zone == meter_zone::full) {
            meter_full_scale_marker(f, band);
        }
    }
}

}  // namespace

void meter_paint_linear_horizontal(meter_object* x, pvk_graphics* g, pvk_rect rect) {
    const meter_paint_inputs in = meter_read_paint_inputs(x);
    const meter_horizontal_frame f = meter_make_horizontal_frame(x, g, rect, in);
    const meter_layout layout = meter_channel_layout(in.channel_count, f.canvas.height);
    meter_background(f, layout);
    draw_linear_channels(f, layout, in, 0.0);
}

void meter_paint_linear_vertical(meter_object* x, pvk_graphics* g, pvk_rect rect) {
    const meter_paint_inputs in = meter_read_paint_inputs(x);
    const meter_vertical_frame f = meter_make_vertical_frame(x, g, rect, in);
    const meter_layout layout = meter_channel_layout(in.channel_count, f.canvas.width);
    meter_background(f, layout);
    draw_linear_channels(f, layout, in, meter_linear_vertical_threshold);
}
