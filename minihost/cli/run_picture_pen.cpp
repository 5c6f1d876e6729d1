/*
 * Turns numbers and times into label text and wraps the cairo calls that set fonts, greys and
 * channel colours. The drawing helpers leave their font, colour and dash pattern set on the
 * context, so a caller sets its pen right before each stroke and clears a dash it no longer wants.
 */
#include "run_picture_pen.hpp"

#if defined(MINIHOST_HAVE_CAIRO)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace minihost::cli::picture {

namespace {

// Red, green and blue from 0 to 1. Both colour functions index it modulo its length, so a
// channel's level and held peak share a hue; the length also decides where dashing starts.
constexpr std::array<std::array<double, 3>, 10> palette{{
    {0.122, 0.467, 0.706},
    {1.000, 0.498, 0.055},
    {0.173, 0.627, 0.173},
    {0.839, 0.153, 0.157},
    {0.580, 0.404, 0.741},
    {0.549, 0.337, 0.294},
    {0.890, 0.467, 0.761},
    {0.498, 0.498, 0.498},
    {0.737, 0.741, 0.133},
    {0.090, 0.745, 0.812},
}};

}  // namespace

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // A value that rounds to zero reads as 0, whatever its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        // For example, -0.04 with one decimal prints as "-0.0" and becomes "0.0", while "-0.1"
        // keeps its sign.
        text.erase(0, 1);
    }
    return text;
}

// Tries more decimals until the scaled step is whole within 1e-6, which absorbs binary rounding:
// 0.25 gives 2.5, then 25, so two decimals. It stops at six for steps that never come out whole.
int decimals_for(double step) {
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    return decimals;
}

std::string time_text(double ms, double run_ms, double step_ms) {
    if (run_ms < 2000.0) {
        return fixed(ms, decimals_for(step_ms)) + " ms";
    }
    // The step is converted along with the value: 1500 ms in a 3000 ms run at a 250 ms step reads
    // as "1.50 s".
    return fixed(ms / 1000.0, decimals_for(step_ms / 1000.0)) + " s";
}

void text(cairo_t* cr, double x, double y, const std::string& words, double size, Align align,
          bool bold) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    double left = x;
    // Only a centred or right-aligned text needs its width.
    if (align != Align::left) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, words.c_str(), &extents);
        left = align == Align::centre ? x - extents.x_advance / 2 : x - extents.x_advance;
    }
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, words.c_str());
}

double text_width(cairo_t* cr, const std::string& words, double size) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, words.c_str(), &extents);
    return extents.x_advance;
}

size_t label_every(const Axis& axis, double height, double room) {
    // The pixels between two ticks. A row 18 pixels tall over a range of 60 with a step of 10 has
    // 3 per tick, so labels needing 12 go on every fourth. The lower bounds prevent a division by
    // zero.
    const double per_tick = height * axis.step / std::max(axis.high - axis.low, 1e-12);
    return static_cast<size_t>(std::max(1.0, std::ceil(room / std::max(per_tick, 1e-9))));
}

void grey(cairo_t* cr, double level, double alpha) {
    cairo_set_source_rgba(cr, level, level, level, alpha);
}

void channel_colour(cairo_t* cr, int64_t channel) {
    const auto& c = palette[static_cast<size_t>(channel) % palette.size()];
    cairo_set_source_rgb(cr, c[0], c[1], c[2]);
    // Channel 12 takes the colour of channel 2, dashed. The other branch clears the dash, which
    // would otherwise carry over from an earlier channel.
    if (channel >= static_cast<int64_t>(palette.size())) {
        const double dashes[] = {6.0, 3.0};
        cairo_set_dash(cr, dashes, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

void peak_colour(cairo_t* cr, int64_t channel) {
    const auto& c = palette[static_cast<size_t>(channel) % palette.size()];
    // Scaling all three parts by 0.55 darkens the colour but keeps its hue; the line is solid even
    // for channels whose level is dashed.
    cairo_set_source_rgb(cr, c[0] * 0.55, c[1] * 0.55, c[2] * 0.55);
    cairo_set_dash(cr, nullptr, 0, 0);
}

}  // namespace minihost::cli::picture

#endif
