// A painted meter as pixels: written as PNG through cairo and read back,
// its background, lit bar, gradient, marker and gaps show where and in which
// colour the painters put them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "expected_ops.hpp"
#include "meter_box.hpp"

namespace {

using namespace draw_test;

struct Pixel {
    double red, green, blue, alpha;  // 0 .. 1, not premultiplied
};

class Image {
public:
    explicit Image(const std::string& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(surface_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() { return cairo_image_surface_get_width(surface_); }
    int height() { return cairo_image_surface_get_height(surface_); }

    Pixel at(int x, int y) {
        cairo_surface_flush(surface_);
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        uint32_t argb = 0;
        std::memcpy(&argb, row + 4 * x, sizeof argb);
        const double a = ((argb >> 24) & 0xff) / 255.0;
        auto channel = [&](int shift) {
            const double premultiplied = ((argb >> shift) & 0xff) / 255.0;
            return a > 0 ? premultiplied / a : 0.0;
        };
        return {channel(16), channel(8), channel(0), a};
    }

private:
    cairo_surface_t* surface_;
};

// Within what 8-bit storage and premultiplication lose.
::testing::AssertionResult looks_like(const Pixel& p, const pvk_rgba& c, const char* where) {
    const double tolerance = 2.5 / 255;
    if (std::fabs(p.alpha - c.alpha) > tolerance ||
        (c.alpha > 0 && (std::fabs(p.red - c.red) > tolerance * 2 / c.alpha ||
                         std::fabs(p.green - c.green) > tolerance * 2 / c.alpha ||
                         std::fabs(p.blue - c.blue) > tolerance * 2 / c.alpha))) {
        return ::testing::AssertionFailure()
               << where << ": pixel (" << p.red << ", " << p.green << ", " << p.blue << ", "
               << p.alpha << "), expected (" << c.red << ", " << c.green << ", " << c.blue << ", "
               << c.alpha << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(Render, PixelsShowBackgroundBarGradientMarkerAndGaps) {
    // Two horizontal channels in 100 x 40: bands 20 apart, bars 19 thick.
    MeterLook look;
    look.channels = 2;
    MeterBox box(look);
    ASSERT_TRUE(box.ok());
    const pvk_rgba translucent_bg{0.2, 0.4, 0.6, 0.5};
    std::string error;
    ASSERT_TRUE(box.box().set_attr("bgcolor", color_atoms(translucent_bg), error)) << error;
    box.channel(0, 0.1, 0.1, 100);  // -20 dB: lit x 0 .. 64, marker at x = 64
    box.channel(1, 2.0);            // +6 dB: the clip area fully lit

    const std::string path = ::testing::TempDir() + "zell_draw_render.png";
    ASSERT_TRUE(minihost::write_png(box.paint(), path, error)) << error;
    Image image(path);
    ASSERT_TRUE(image.ok());
    ASSERT_EQ(image.width(), 100);
    ASSERT_EQ(image.height(), 40);

    const double t = (20 * std::log10(0.1) + 70) / 70;
    const pvk_rgba lit = mix(cold, warm, t);
    const pvk_rgba transparent{0, 0, 0, 0};
    // The ramp runs from x = 2 to x = 66; before its start it holds its first colour.
    EXPECT_TRUE(looks_like(image.at(0, 5), cold, "base of bar 0"));
    EXPECT_TRUE(looks_like(image.at(34, 5), mix(cold, lit, (34.5 - 2) / 64), "middle of bar 0"));
    EXPECT_TRUE(looks_like(image.at(64, 5), lit, "marker of channel 0"));
    EXPECT_TRUE(looks_like(image.at(70, 5), translucent_bg, "unlit bar area"));
    EXPECT_TRUE(looks_like(image.at(94, 5), translucent_bg, "unlit clip area"));
    EXPECT_TRUE(looks_like(image.at(10, 19), translucent_bg, "gap between the bars"));
    EXPECT_TRUE(looks_like(image.at(89, 5), transparent, "gap before the clip area"));
    EXPECT_TRUE(looks_like(image.at(99, 5), transparent, "strip right of the clip area"));
    // Channel 1: the full bar ramps to warm at x = 99; the clip area from hot
    // at x = 90 to overload at x = 99.
    EXPECT_TRUE(looks_like(image.at(88, 30), mix(cold, warm, (88.5 - 2) / 97), "full bar"));
    EXPECT_TRUE(looks_like(image.at(90, 30), mix(hot, overload, 0.5 / 9), "clip area start"));
    EXPECT_TRUE(looks_like(image.at(98, 30), mix(hot, overload, 8.5 / 9), "clip area end"));
    std::remove(path.c_str());
}

TEST(Render, ImageCoversTheBoxRoundedUpToWholePixels) {
    const struct {
        double width, height;
        int image_width, image_height;
    } cases[] = {
        {100.5, 40.5, 101, 41}, {20, 100, 20, 100}, {0, 0, 1, 1}, {0.2, 3, 1, 3}, {-5, 7.01, 1, 8}};
    const std::string path = ::testing::TempDir() + "zell_draw_size.png";
    for (const auto& c : cases) {
        minihost::Painting painting;
        painting.rect = {0, 0, c.width, c.height};
        std::string error;
        ASSERT_TRUE(minihost::write_png(painting, path, error)) << error;
        Image image(path);
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.width(), c.image_width) << c.width;
        EXPECT_EQ(image.height(), c.image_height) << c.height;
    }
    std::remove(path.c_str());
}

}  // namespace
