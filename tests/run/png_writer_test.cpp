// The picture's PNG encoder: what it writes reads back, through cairo's own
// PNG reader, to the very pixels it was given, and every way it can fail
// (a stream that refuses bytes, an image libpng refuses) is reported.
#include "png_writer.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run_picture.hpp"
#include "run_plot_columns.hpp"

namespace minihost::cli {
namespace {

// A surface over memory of our own, so that rows can be padded past their
// width as an encoder must not read.
struct Surface {
    int width, height, stride;
    std::vector<uint32_t> words;
    cairo_surface_t* surface;
    Surface(int w, int h, int padding_words)
        : width(w),
          height(h),
          stride(4 * (w + padding_words)),
          words(static_cast<size_t>(w + padding_words) * static_cast<size_t>(h), 0xdeadbeefu),
          surface(cairo_image_surface_create_for_data(
              reinterpret_cast<unsigned char*>(words.data()), CAIRO_FORMAT_ARGB32, w, h, stride)) {}
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint32_t& at(int x, int y) { return words[static_cast<size_t>(y * stride / 4 + x)]; }
    PixelRows rows() const {
        return {reinterpret_cast<const unsigned char*>(words.data()), width, height, stride};
    }
};

// What cairo's own reader makes of a PNG: its pixels row by row, or
// nothing when it cannot read it.
std::vector<uint32_t> decode(std::FILE* file, int& width, int& height) {
    std::rewind(file);
    cairo_surface_t* read = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            return std::fread(data, 1, length, static_cast<std::FILE*>(closure)) == length
                       ? CAIRO_STATUS_SUCCESS
                       : CAIRO_STATUS_READ_ERROR;
        },
        file);
    std::vector<uint32_t> pixels;
    width = height = 0;
    if (cairo_surface_status(read) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(read);
        height = cairo_image_surface_get_height(read);
        const int stride = cairo_image_surface_get_stride(read);
        const unsigned char* data = cairo_image_surface_get_data(read);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            pixels.insert(pixels.end(), row, row + width);
        }
    }
    cairo_surface_destroy(read);
    return pixels;
}

std::vector<uint32_t> visible(Surface& s) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            pixels.push_back(s.at(x, y));
        }
    }
    return pixels;
}

// Something like the picture (a backdrop, antialiased strokes and fills)
// and then a band of pseudo-random opaque pixels, so that every byte value
// appears in every colour at every position.
void draw_fixture(Surface& s) {
    cairo_t* cr = cairo_create(s.surface);
    cairo_set_source_rgb(cr, 0.965, 0.965, 0.96);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.122, 0.467, 0.706);
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, 0, s.height * 0.8);
    cairo_curve_to(cr, s.width * 0.3, 0, s.width * 0.6, s.height, s.width, s.height * 0.2);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.839, 0.153, 0.157, 0.7);
    cairo_arc(cr, s.width * 0.4, s.height * 0.3, s.height * 0.25, 0, 6.3);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.surface);
    uint32_t state = 12345;
    for (int y = s.height / 2; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            state = state * 1664525u + 1013904223u;
            s.at(x, y) = 0xff000000u | (state >> 8);
        }
    }
    cairo_surface_mark_dirty(s.surface);
}

TEST(PngWriter, OpaquePixelsReadBackExactly) {
    struct Case {
        int width, height, padding;
    };
    // A single pixel, odd widths with padded rows, and a row wider than
    // the encoder's internal buffers.
    const Case cases[] = {{1, 1, 0}, {37, 23, 3}, {203, 64, 1}, {2040, 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Surface s(c.width, c.height, c.padding);
        draw_fixture(s);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::string error;
        ASSERT_TRUE(write_png(file, s.rows(), error)) << error;
        int width = 0, height = 0;
        const std::vector<uint32_t> read = decode(file, width, height);
        std::fclose(file);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        EXPECT_EQ(read, visible(s));
    }
}

// Translucent pixels come back as they do from cairo's own PNG writer,
// which keeps the colours unpremultiplied to nearest, as ours does.
TEST(PngWriter, TranslucentPixelsReadBackAsFromCairosWriter) {
    Surface s(256, 33, 2);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const auto alpha = static_cast<uint32_t>(y == 0 ? 0 : (x * 7 + y * 31) % 256);
            const auto r = static_cast<uint32_t>(x) * alpha / 255;
            const auto g = static_cast<uint32_t>((x * 3 + y) % 256) * alpha / 255;
            const auto b = static_cast<uint32_t>(255 - x) * alpha / 255;
            s.at(x, y) = alpha << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(s.surface);
    std::FILE* ours = std::tmpfile();
    std::FILE* theirs = std::tmpfile();
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    std::string error;
    ASSERT_TRUE(write_png(ours, s.rows(), error)) << error;
    ASSERT_EQ(cairo_surface_write_to_png_stream(
                  s.surface,
                  [](void* closure, const unsigned char* data, unsigned int length) {
                      return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) ==
                                     length
                                 ? CAIRO_STATUS_SUCCESS
                                 : CAIRO_STATUS_WRITE_ERROR;
                  },
                  theirs),
              CAIRO_STATUS_SUCCESS);
    int width = 0, height = 0, their_width = 0, their_height = 0;
    const std::vector<uint32_t> read = decode(ours, width, height);
    const std::vector<uint32_t> expected = decode(theirs, their_width, their_height);
    std::fclose(ours);
    std::fclose(theirs);
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 33);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read[0], 0u);  // fully transparent stays so
}

// A stream that takes no bytes: a full device, unbuffered so that the
// first write fails, and a file open for reading only. Either is the one
// write error the command reports, and the run picture says so too.
TEST(PngWriter, AStreamThatRefusesBytesIsAnError) {
    const std::string path = testing::TempDir() + "png_writer_read_only.png";
    std::FILE* made = std::fopen(path.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    struct Case {
        const char* name;
        std::FILE* stream;
    };
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    const Case cases[] = {{"full device", full}, {"read only", std::fopen(path.c_str(), "r")}};
    Surface s(64, 64, 0);
    draw_fixture(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.stream, nullptr);
        std::string error;
        EXPECT_FALSE(write_png(c.stream, s.rows(), error));
        EXPECT_EQ(error, "error while writing to output stream");

        RunResult result;
        result.source_label = "test";
        result.channels = 1;
        result.duration_ms = 1000.0;
        result.plot = PlotColumns(1000.0);
        result.plot.add(0, 0, -6.0, 0.0);
        error.clear();
        EXPECT_FALSE(write_run_picture(result, c.stream, error));
        EXPECT_EQ(error, "cannot draw the picture: error while writing to output stream");
        std::fclose(c.stream);
    }
    std::remove(path.c_str());
}

// libpng's own refusals come back through its error jump as a message, with
// nothing leaked or written as if whole: a row longer than libpng accepts.
TEST(PngWriter, AnImageLibpngRefusesIsAnError) {
    const int width = 1000001;
    std::vector<uint32_t> row(static_cast<size_t>(width), 0xff808080u);
    const PixelRows pixels{reinterpret_cast<const unsigned char*>(row.data()), width, 1, 4 * width};
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string error;
    EXPECT_FALSE(write_png(file, pixels, error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "error while writing to output stream");
    int read_width = 0, read_height = 0;
    EXPECT_TRUE(decode(file, read_width, read_height).empty());
    std::fclose(file);
}

}  // namespace
}  // namespace minihost::cli
