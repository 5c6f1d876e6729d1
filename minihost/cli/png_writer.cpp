#include "png_writer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(MINIHOST_HAVE_PNG)
#include <png.h>
#include <zlib.h>
#endif

namespace minihost::cli {

#if defined(MINIHOST_HAVE_PNG)

namespace {

// Measured on a run's 2040 x 786 picture: the up filter alone with zlib
// level 2 encodes it about three times faster than level 6 with every
// filter tried per row, for a file about 1.4 times larger; level 1 is no
// faster and level 3 costs a fifth more time for a tenth less size.
constexpr int row_filter = PNG_FILTER_UP;
constexpr int deflate_level = 2;
constexpr int deflate_strategy = Z_FILTERED;

const char* const write_failed = "error while writing to output stream";

// What the encoder's callbacks leave for the caller to read after libpng
// has jumped back out of a failure.
struct Sink {
    std::FILE* out = nullptr;
    bool failed_write = false;
    char message[160] = {};
};

void on_write(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->out) != length) {
        sink->failed_write = true;
        png_error(png, write_failed);
    }
}

// The stream is flushed by whoever owns it, once the picture is whole.
void on_flush(png_structp) {}

void on_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

bool all_opaque(const PixelRows& pixels) {
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels.data + y * pixels.stride);
        uint32_t alpha = 0xff000000u;
        for (int x = 0; x < pixels.width; ++x) {
            alpha &= row[x];
        }
        if (alpha != 0xff000000u) {
            return false;
        }
    }
    return true;
}

void to_rgb(const uint32_t* from, int width, unsigned char* to) {
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = from[x];
        to[0] = static_cast<unsigned char>(pixel >> 16);
        to[1] = static_cast<unsigned char>(pixel >> 8);
        to[2] = static_cast<unsigned char>(pixel);
        to += 3;
    }
}

// PNG keeps colours unpremultiplied: rounded to nearest, so that a reader
// premultiplying them again comes back to the same or a neighbouring value.
void to_rgba(const uint32_t* from, int width, unsigned char* to) {
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = from[x];
        const uint32_t alpha = pixel >> 24;
        if (alpha == 0) {
            std::memset(to, 0, 4);
        } else {
            for (int c = 0; c < 3; ++c) {
                const uint32_t value = (pixel >> (16 - 8 * c)) & 0xff;
                to[c] = static_cast<unsigned char>((value * 255 + alpha / 2) / alpha);
            }
            to[3] = static_cast<unsigned char>(alpha);
        }
        to += 4;
    }
}

// The encoding proper, between libpng's set-up and tear-down. libpng
// reports every failure by jumping back to the setjmp here, so nothing in
// this function may need destroying: the row buffer belongs to the caller.
bool encode(png_structp png, png_infop info, const PixelRows& pixels, bool opaque,
            unsigned char* row) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                 static_cast<png_uint_32>(pixels.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, row_filter);
    png_set_compression_level(png, deflate_level);
    png_set_compression_strategy(png, deflate_strategy);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(pixels.data + y * pixels.stride);
        if (opaque) {
            to_rgb(from, pixels.width, row);
        } else {
            to_rgba(from, pixels.width, row);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool write_png(std::FILE* out, const PixelRows& pixels, std::string& error) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.data == nullptr ||
        pixels.stride < 4 * pixels.width) {
        error = "invalid image size";
        return false;
    }
    const bool opaque = all_opaque(pixels);
    std::vector<unsigned char> row(static_cast<size_t>(pixels.width) * (opaque ? 3 : 4));
    Sink sink;
    sink.out = out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    png_set_write_fn(png, &sink, on_write, on_flush);
    const bool written = encode(png, info, pixels, opaque, row.data());
    png_destroy_write_struct(&png, &info);
    if (!written) {
        error = sink.failed_write ? write_failed : sink.message;
        return false;
    }
    return true;
}

#else

bool write_png(std::FILE*, const PixelRows&, std::string& error) {
    error = "this build cannot write PNG (it has no libpng)";
    return false;
}

#endif

}  // namespace minihost::cli
