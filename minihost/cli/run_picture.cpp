/*
 * Renders one run as a PNG. The layout is computed first and fixes the page size; title, filmstrip
 * and plot are then painted through one cairo context onto one image surface, which is encoded to
 * the caller's stream. A page that is too large, a drawing error and an encoding error all come
 * back as false with a one-line message. The stream is not closed here. Without cairo, the same
 * two entry points are built as stubs that refuse.
 */
#include "run_picture.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_class.hpp"
#include "png_writer.hpp"

#if defined(MINIHOST_HAVE_CAIRO)
#include <cairo.h>

#include "run_picture_layout.hpp"
#include "run_picture_pen.hpp"
#include "run_picture_plot.hpp"
#include "run_picture_strip.hpp"
#endif
#if defined(MINIHOST_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace minihost::cli {

#if defined(MINIHOST_HAVE_CAIRO)

namespace {

using picture::Align;
using picture::fixed;
using picture::grey;
using picture::margin;
using picture::text;
using picture::time_text;

void draw_title(cairo_t* cr, const RunResult& result) {
    grey(cr, 0.1);
    text(cr, margin, margin + 18,
         std::string(meter_class_name) + " metering " + result.source_label, 18, Align::left, true);
    // The rate gets a decimal only when it is fractional: 44100 reads as "44100 Hz", 44100.5 as
    // "44100.5 Hz". The duration is passed as its own run length with a step of 10 ms, so 1500
    // reads as "1500 ms" and 2500 as "2.50 s".
    const std::string facts =
        std::to_string(result.channels) + (result.channels == 1 ? " channel, " : " channels, ") +
        fixed(result.samplerate, result.samplerate == std::round(result.samplerate) ? 0 : 1) +
        " Hz, " + time_text(result.duration_ms, result.duration_ms, 10.0) + ", vector " +
        std::to_string(result.vector) + ", " +
        (result.linear ? "linear mode"
                       : "dB mode, display range " + fixed(result.range_low, 0) + " to " +
                             fixed(result.range_high, 0) + " dB");
    grey(cr, 0.35);
    text(cr, margin, margin + 40, facts, 12.5);
    // Without frames there is no strip for the caption to explain, so the title ends here.
    if (result.frames.empty()) {
        return;
    }
    std::string caption = "Above: the meter as it painted itself";
    if (result.frames.size() > 1) {
        // Twice the interval stands in for the run length, which moves the switch to seconds down
        // to one second: 250 reads as "250 ms", 1000 as "1 s".
        caption += " every " + time_text(result.every_ms, 2 * result.every_ms, result.every_ms);
    }
    if (result.channels > 1) {
        caption += std::string(", one bar per channel from ") +
                   (result.horizontal ? "top (0) to bottom" : "left (0) to right");
    }
    caption += ". Below: the level it reported for each channel.";
    text(cr, margin, margin + 58, caption, 12.5);
}

#if !defined(MINIHOST_HAVE_PNG)
// Cairo hands over the PNG in pieces. A short write returns an error status, which cairo passes
// back to write_surface.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::FILE*>(closure);
    return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS
                                                       : CAIRO_STATUS_WRITE_ERROR;
}
#endif

// Encodes the drawn surface to `out`: through our own encoder where the
// build has libpng, which is several times faster than cairo's.
bool write_surface(cairo_surface_t* surface, std::FILE* out, std::string& error) {
#if defined(MINIHOST_HAVE_PNG)
    // Pending drawing must reach the image memory before it is read directly. The rows then borrow
    // that memory, so the surface has to outlive the encoding.
    cairo_surface_flush(surface);
    PixelRows pixels;
    pixels.data = cairo_image_surface_get_data(surface);
    pixels.width = cairo_image_surface_get_width(surface);
    pixels.height = cairo_image_surface_get_height(surface);
    pixels.stride = cairo_image_surface_get_stride(surface);
    return write_png(out, pixels, error);
#else
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, write_to_file, out);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
#endif
}

// The fonts the text used stay cached for the process; leak checkers see
// them unless they are given back. Giving them back after every picture
// made the next one set the font configuration up again from its files,
// about 6 ms a picture, so they go once, as the process ends.
void release_fonts() {
    // Cairo goes first, since its cached fonts may hold fontconfig objects that FcFini tears down.
    cairo_debug_reset_static_data();
#if defined(MINIHOST_HAVE_FONTCONFIG)
    FcFini();
#endif
}

void release_fonts_at_exit() {
    // A function-local static is initialised once, so the handler is registered once however many
    // pictures are drawn.
    static const bool registered = std::atexit(release_fonts) == 0;
    (void)registered;
}

}  // namespace

bool can_draw_run_picture() { return true; }

bool write_run_picture(const RunResult& result, std::FILE* out, std::string& error) {
    const picture::Layout layout = picture::lay_out(result);
    const int width = static_cast<int>(std::ceil(layout.width));
    const int height = static_cast<int>(std::ceil(layout.height));
    // Checked before the surface exists, so that the user gets a hint on what to change instead of
    // a bare cairo status.
    if (width > 32767 || height > 32767) {
        error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, too large; give fewer frames with --every";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.965, 0.965, 0.96);
    cairo_paint(cr);

    draw_title(cr, result);
    picture::draw_strip(cr, result, layout);
    picture::draw_plot(cr, result, layout);

    // A cairo context keeps its first error and ignores later drawing, so one check here covers
    // the surface's creation and every drawing step. It must be read before the context is
    // destroyed.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    std::string why = status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
    // A failed drawing is not encoded; otherwise the encoder puts its own reason in `why`.
    const bool written = status == CAIRO_STATUS_SUCCESS && write_surface(surface, out, why);
    cairo_surface_destroy(surface);
    // Also reached after a failure, because the text may have loaded fonts by then.
    release_fonts_at_exit();
    if (!written) {
        error = "cannot draw the picture: " + why;
        return false;
    }
    return true;
}

#else

bool can_draw_run_picture() { return false; }

bool write_run_picture(const RunResult&, std::FILE*, std::string& error) {
    error = "this build cannot draw pictures (it has no cairo)";
    return false;
}

#endif

}  // namespace minihost::cli
