// A PNG encoder for drawn pictures, tuned for speed: a picture is written
// once, right after a run, so the encoder spends little effort on size
// (one row filter, light compression) and keeps every pixel exact.
#pragma once

#include <cstdio>
#include <string>

namespace minihost::cli {

// Pixels as an image surface holds them: `height` rows `stride` bytes apart,
// each of `width` native-endian 32-bit words with alpha in the top byte and
// then red, green and blue, premultiplied by alpha.
struct PixelRows {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Writes `pixels` to `out` as one PNG: 8-bit RGB when every pixel is opaque,
// which reads back to the very same pixels, and 8-bit RGBA otherwise. False
// and error set to one line when it cannot; a failed write of `out` says
// "error while writing to output stream". Nothing is flushed or closed.
bool write_png(std::FILE* out, const PixelRows& pixels, std::string& error);

}  // namespace minihost::cli
