// Makes gallery/gallery.png, from the repository's top folder:
//   cmake --preset default && cmake --build --preset default --target zell_gallery
//   build/default/bin/zell_gallery gallery/gallery.png
//
// A picture of typical meters, each a zell.meter~ box painted by the host and
// rendered through cairo: vertical and horizontal, decibel and linear, the
// three clip sizes, several channels, the inactive look and peaks above
// 0 dB. The levels are written straight into the channel records, so every
// bar and marker is exactly where the label says.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "meter.h"
#include "minihost/minihost.hpp"

namespace {

struct Level {
    double bar_db;   // amplitude of the bar, in dB (linear meters: as amplitude)
    double peak_db;  // held peak, in dB; below -200: no held peak
};

struct Meter {
    const char* label;
    double width, height;
    int mode;         // 0 decibel, 1 linear
    int orientation;  // 0 vertical, 1 horizontal
    int clip_size;    // 0 Normal, 1 Extended, 2 Disabled
    int active;
    std::vector<Level> channels;
};

constexpr double no_peak = -999;

double amplitude(const Meter& m, double value) {
    return m.mode == 1 ? value : std::pow(10.0, value / 20);
}

std::unique_ptr<minihost::Box> make_box(const Meter& m) {
    using minihost::float_atom;
    using minihost::long_atom;
    const minihost::Dictionary saved{
        {"patching_rect",
         {float_atom(0), float_atom(0), float_atom(m.width), float_atom(m.height)}},
        {"orientation", {long_atom(m.orientation)}},
        {"mode", {long_atom(m.mode)}},
        {"clip_size", {long_atom(m.clip_size)}},
        {"active", {long_atom(m.active)}},
    };
    std::string error;
    auto box = minihost::Box::create("zell.meter~", &saved, true, error);
    if (box == nullptr) {
        std::fprintf(stderr, "zell_gallery: %s: %s\n", m.label, error.c_str());
        return nullptr;
    }
    const auto count = static_cast<int64_t>(m.channels.size());
    if (count > 1) {
        box->dsp(count, 44100, 64, true);
        box->audio_off();
    }
    auto* x = static_cast<meter_object*>(box->instance());
    for (int64_t j = 0; j < count && j < x->channel_count; ++j) {
        const Level& l = m.channels[static_cast<size_t>(j)];
        meter_channel& c = x->channels[j];
        c.amplitude = amplitude(m, l.bar_db);
        c.peak = l.peak_db > -200 ? amplitude(m, l.peak_db) : 0;
        c.hold_samples = l.peak_db > -200 ? 44100 : 0;
    }
    return box;
}

void label(cairo_t* cr, double x, double y, const char* text) {
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    cairo_move_to(cr, x, y);
    // Filled as outlines: shown glyphs land on whole device pixels, which
    // spaces the letters of a turned label unevenly.
    cairo_text_path(cr, text);
    cairo_fill(cr);
}

const char* const usage =
    "usage: zell_gallery [OUT.png]\n"
    "Paints a set of meters (vertical and horizontal, dB and linear scale, the\n"
    "three clip sizes, several channels, the inactive look) through minihost and\n"
    "writes them as one PNG picture, gallery.png unless OUT.png is given.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "zell_gallery: one output file at most\n%s", usage);
        return 2;
    }
    const std::string path = argc > 1 ? argv[1] : "gallery.png";
    if (path == "--help" || path == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option is never taken for a file name to write.
    if (!path.empty() && path[0] == '-') {
        std::fprintf(stderr, "zell_gallery: unknown option %s\n%s", path.c_str(), usage);
        return 2;
    }
    ext_main(nullptr);

    // Vertical meters stand in the top row, horizontal ones below.
    const std::vector<Meter> vertical{
        {"dB -12, peak -3", 24, 160, 0, 0, 0, 1, {{-12, -3}}},
        {"dB 2 ch", 34, 160, 0, 0, 0, 1, {{-6, -1}, {-30, -18}}},
        {"dB +3 peak +4", 24, 160, 0, 0, 0, 1, {{3, 4}}},
        {"Extended 4 ch", 52, 160, 0, 0, 1, 1, {{-40, -20}, {-10, -2}, {1, 5.5}, {-70, no_peak}}},
        {"Disabled +6", 24, 160, 0, 0, 2, 1, {{6, 6}}},
        {"linear 2 ch", 34, 160, 1, 0, 0, 1, {{0.6, 1.0}, {0.3, 0.5}}},
        {"inactive", 34, 160, 0, 0, 0, 0, {{-12, -3}, {2, 4}}},
        {"8 ch in 20",
         20,
         160,
         0,
         0,
         0,
         1,
         {{-3, 0}, {-6, -3}, {-9, -6}, {-12, -9}, {-15, -12}, {-18, -15}, {-21, -18}, {-24, -21}}},
    };
    const std::vector<Meter> horizontal{
        {"dB -20, peak -6", 200, 16, 0, 1, 0, 1, {{-20, -6}}},
        {"dB 4 ch, one at +2", 200, 44, 0, 1, 0, 1, {{-30, -24}, {-12, -6}, {-3, -1}, {2, 3.5}}},
        {"Extended, +6", 200, 16, 0, 1, 1, 1, {{6, 6}}},
        {"Disabled, +6", 200, 16, 0, 1, 2, 1, {{6, 6}}},
        {"linear 0.5, peak 0.75", 200, 16, 1, 1, 0, 1, {{0.5, 0.75}}},
        {"linear 0.9, peak at full scale", 200, 16, 1, 1, 0, 1, {{0.9, 1.2}}},
        {"inactive, peak +3", 200, 16, 0, 1, 0, 0, {{-10, 3}}},
    };

    const int width = 560;
    const int height = 470;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.84);  // the patcher behind the boxes
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    // Metrics rounded to whole pixels space the letters of the turned labels
    // unevenly; unhinted metrics keep their spacing at any angle.
    cairo_font_options_t* font_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, font_options);
    cairo_font_options_destroy(font_options);

    bool ok = true;
    auto draw = [&](const Meter& m, double x, double y) {
        auto box = make_box(m);
        if (box == nullptr) {
            ok = false;
            return;
        }
        cairo_save(cr);
        cairo_translate(cr, x, y);
        ok = minihost::render(box->paint(minihost::View::patching), cr) && ok;
        cairo_restore(cr);
    };

    double x = 16;
    for (const Meter& m : vertical) {
        draw(m, x, 16);
        cairo_save(cr);
        cairo_translate(cr, x + 4, 186);
        cairo_rotate(cr, std::numbers::pi / 4);
        label(cr, 0, 0, m.label);
        cairo_restore(cr);
        x += m.width + 36;
    }
    double y = 262;
    for (const Meter& m : horizontal) {
        draw(m, 16, y);
        label(cr, 230, y + 10, m.label);
        y += m.height + 8;
    }

    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (!ok || status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "zell_gallery: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
