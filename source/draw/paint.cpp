// The paint entry and the four painters: two scales in two orientations.
// Every painter lays out the channels for the box rectangle, fills the
// background and draws every drawn channel's bar, then its peak-hold marker,
// with the pieces of its orientation.
//
// Decibel scale: the bar area shows low .. 0 dB from cold to warm, the clip
// area 0 dB .. high from hot to overload. Linear scale: the bar area shows
// 0 .. full scale from cold to warm; the clip area lights only for a held
// peak at or above full scale.
#include "core/levels.h"
#include "draw/draw.h"

namespace {

struct channel_reading {
    double amplitude;
    double peak;
    int32_t hold_samples;
};

meter_paint_inputs read_paint_inputs(const meter_object* x) {
    const meter_channel_view channels = meter_read_channels(x);
    return {channels.records,
            channels.count,
            load_shared(x->clip_size),
            load_shared(x->active) != 0,
            load_shared(x->drawpeakhold) != 0,
            load_shared(x->display_range[0]),
            load_shared(x->display_range[1])};
}

// Channel j of a paint's reading; j below channel_count.
channel_reading read_channel(const meter_paint_inputs& in, int32_t j) {
    const meter_channel& c = in.channels[j];
    return {load_shared(c.amplitude), load_shared(c.peak), load_shared(c.hold_samples)};
}

// Whether the paint has channel j to read (the array is there and holds it).
bool has_channel(const meter_paint_inputs& in, int32_t j) {
    return in.channels != nullptr && j >= 0 && j < in.channel_count;
}

// Whether the channel's held peak is to be drawn.
bool marker_shown(const meter_paint_inputs& in, const channel_reading& c) {
    return c.hold_samples > 0 && in.drawpeakhold;
}

void draw_db_channels(const meter_frame& f, const meter_pieces& p, const meter_layout& layout,
                      const meter_paint_inputs& in) {
    for (int32_t j = 0; j < layout.drawn_count && has_channel(in, j); ++j) {
        const meter_band band{meter_band_start(layout, j), meter_bar_thickness(layout)};
        const channel_reading c = read_channel(in, j);

        const meter_zone_level bar =
            meter_db_bar_level(amplitude_to_db(c.amplitude), in.low, in.high, f.clip_length);
        if (bar.zone == meter_zone::lower) {
            p.lower_bar(f, band, bar.fraction);
        } else if (bar.zone == meter_zone::upper) {
            p.upper_bar(f, band, bar.fraction);
            p.full_bar(f, band);
        }

        if (!marker_shown(in, c)) {
            continue;
        }
        const meter_zone_level marker =
            meter_db_marker_level(amplitude_to_db(c.peak), in.low, in.high);
        if (marker.zone == meter_zone::lower) {
            p.lower_marker(f, band, marker.fraction);
        } else if (marker.zone == meter_zone::upper) {
            p.upper_marker(f, band, marker.fraction);
        }
    }
}

// `threshold` is the level at or below which nothing is drawn.
void draw_linear_channels(const meter_frame& f, const meter_pieces& p, const meter_layout& layout,
                          const meter_paint_inputs& in, double threshold) {
    for (int32_t j = 0; j < layout.drawn_count && has_channel(in, j); ++j) {
        const meter_band band{meter_band_start(layout, j), meter_bar_thickness(layout)};
        const channel_reading c = read_channel(in, j);

        const meter_zone_level bar = meter_linear_bar_level(c.amplitude, threshold);
        if (bar.zone == meter_zone::lower) {
            p.lower_bar(f, band, bar.fraction);
        }

        if (!marker_shown(in, c)) {
            continue;
        }
        const meter_zone_level marker = meter_linear_marker_level(c.peak, threshold);
        if (marker.zone == meter_zone::lower) {
            p.lower_marker(f, band, marker.fraction);
        } else if (marker.zone == meter_zone::full) {
            p.full_scale_marker(f, band);
        }
    }
}

// The body the four painters share. Channels lie across the bars: along the
// box's height for horizontal bars, along its width for vertical ones.
void paint_meter(meter_object* x, pvk_graphics* g, const pvk_rect& rect, uint8_t mode,
                 bool horizontal) {
    const meter_paint_inputs in = read_paint_inputs(x);
    const meter_frame f = horizontal ? meter_make_horizontal_frame(x, g, rect, in)
                                     : meter_make_vertical_frame(x, g, rect, in);
    const meter_pieces& pieces = horizontal ? meter_horizontal_pieces : meter_vertical_pieces;
    const meter_layout layout =
        meter_channel_layout(in.channel_count, horizontal ? f.canvas.height : f.canvas.width);
    pieces.background(f, layout);
    if (mode == mode_decibel) {
        draw_db_channels(f, pieces, layout, in);
    } else {
        draw_linear_channels(f, pieces, layout, in,
                             horizontal ? 0.0 : meter_linear_vertical_threshold);
    }
}

}  // namespace

void meter_paint(meter_object* x, pvk_patcherview* view) {
    pvk_rect rect{0.0, 0.0, 0.0, 0.0};
    jbox_get_rect_for_view(&x->box_header.header, view, &rect);
    pvk_graphics* g = patcherview_get_jgraphics(view);
    const bool horizontal = load_shared(x->orientation) != orientation_vertical;
    const uint8_t mode = load_shared(x->mode);
    // Nothing is drawn before the attribute system applies a mode.
    if (mode == mode_decibel || mode == mode_linear) {
        paint_meter(x, g, rect, mode, horizontal);
    }
}
