// The run picture: what the column summary keeps of the reports, and the
// elements a reader relies on, found by their colours in the drawn PNG.
#include "run_picture.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "run_plot_columns.hpp"

namespace minihost::cli {
namespace {

constexpr double no_peak = std::numeric_limits<double>::quiet_NaN();

TEST(RunPlotColumns, ColumnKeepsLowestHighestAndLast) {
    // 600 s of reports every 20 ms at -40 dB, one report at 0 dB halfway.
    PlotColumns columns(600000.0);
    for (double t = 0; t < 600000.0; t += 20.0) {
        columns.add(t, 0, t == 300000.0 ? 0.0 : -40.0, no_peak);
    }
    const auto& row = columns.channel(0);
    ASSERT_EQ(static_cast<int64_t>(row.size()), PlotColumns::default_columns);
    const PlotColumn& spiked = row[900];  // 300 s of 600 s, in 1800 columns
    EXPECT_EQ(spiked.level.highest, 0.0f);
    EXPECT_EQ(spiked.level.lowest, -40.0f);
    EXPECT_EQ(spiked.level.last, -40.0f);
    EXPECT_TRUE(spiked.peak.empty());
    EXPECT_EQ(row[899].level.highest, -40.0f);
    EXPECT_EQ(row[901].level.highest, -40.0f);
    EXPECT_EQ(columns.span().db_high(), 0.0);
}

TEST(RunPlotColumns, PeaksAndFloorAndEnds) {
    PlotColumns columns(1000.0, 10);
    columns.add(0, 1, no_peak, 0.5);     // a NaN level lies on the floor
    columns.add(1000.0, 1, -3.0, -1.0);  // the run's end falls in the last column
    const auto& row = columns.channel(1);
    EXPECT_EQ(row[0].level.lowest, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(row[0].peak.highest, 0.5f);
    EXPECT_EQ(row[9].level.last, -3.0f);
    EXPECT_EQ(row[9].peak.last, -1.0f);
    EXPECT_TRUE(row[5].level.empty());
    EXPECT_TRUE(columns.channel(0).empty());
}

TEST(RunPlotColumns, SilentMeansNothingAboveSilence) {
    PlotColumns columns(1000.0);
    columns.add(0, 0, -999.0, no_peak);
    columns.add(0, 1, -999.0, no_peak);
    columns.add(10, 1, -998.0, no_peak);
    columns.add(0, 2, 0.0, no_peak);
    EXPECT_TRUE(columns.silent(0, false));
    EXPECT_FALSE(columns.silent(1, false));
    EXPECT_TRUE(columns.silent(2, true));
    EXPECT_FALSE(columns.silent(2, false));
    EXPECT_TRUE(columns.silent(3, false));  // never reported
}

// ------------------------------------------------------------ rendering

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // ARGB
    // Pixels in [x0, x1) x [y0, y1) that `match` accepts (r, g, b in 0..255).
    int count(int x0, int y0, int x1, int y1,
              const std::function<bool(int, int, int)>& match) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
                n += match((p >> 16) & 255, (p >> 8) & 255, p & 255) ? 1 : 0;
            }
        }
        return n;
    }
    int count(const std::function<bool(int, int, int)>& match) const {
        return count(0, 0, width, height, match);
    }
};

Image draw(const RunResult& result) {
    std::FILE* file = std::tmpfile();
    std::string error;
    EXPECT_TRUE(write_run_picture(result, file, error)) << error;
    std::rewind(file);
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            return std::fread(data, 1, length, static_cast<std::FILE*>(closure)) == length
                       ? CAIRO_STATUS_SUCCESS
                       : CAIRO_STATUS_READ_ERROR;
        },
        file);
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        image.pixels.insert(image.pixels.end(), row, row + image.width);
    }
    cairo_surface_destroy(surface);
    std::fclose(file);
    return image;
}

// Near a palette colour (0..1 components, as the picture draws channels).
std::function<bool(int, int, int)> near(double r, double g, double b, int tolerance = 24) {
    return [=](int pr, int pg, int pb) {
        return std::abs(pr - static_cast<int>(r * 255)) <= tolerance &&
               std::abs(pg - static_cast<int>(g * 255)) <= tolerance &&
               std::abs(pb - static_cast<int>(b * 255)) <= tolerance;
    };
}
const auto blue = near(0.122, 0.467, 0.706);
const auto orange = near(1.000, 0.498, 0.055);
const auto brown = near(0.549, 0.337, 0.294);
// Channel 0's hue where a thin or slanted stroke covers white pixels only
// in part, and any shade of it at all.
const auto bluish = [](int r, int g, int b) { return b > r + 60 && b > g; };
const auto any_blue = [](int r, int g, int b) { return b > r + 25 && b > g; };

RunResult run_of(int64_t channels, double duration_ms) {
    RunResult result;
    result.source_label = "test";
    result.channels = channels;
    result.samplerate = 48000;
    result.vector = 64;
    result.duration_ms = duration_ms;
    result.plot = PlotColumns(duration_ms);
    return result;
}

TEST(RunPicture, OneReportSpikeStaysVisibleInALongRun) {
    const double run = 600000.0;
    RunResult flat = run_of(1, run);
    RunResult spiked = run_of(1, run);
    for (double t = 0; t < run; t += 20.0) {
        flat.plot.add(t, 0, -40.0, no_peak);
        spiked.plot.add(t, 0, t == 300000.0 ? 0.0 : -40.0, no_peak);
    }
    // A stroke from -40 dB up to 0 dB: at 340 pixels for 110 dB, over 100
    // pixels of channel 0's colour that the flat run does not have.
    EXPECT_GT(draw(spiked).count(bluish), draw(flat).count(bluish) + 100);
}

TEST(RunPicture, IdenticalChannelsBothShow) {
    RunResult result = run_of(2, 1000.0);
    for (double t = 0; t < 1000.0; t += 20.0) {
        result.plot.add(t, 0, -6.0, no_peak);
        result.plot.add(t, 1, -6.0, no_peak);
    }
    const Image image = draw(result);
    // Each line is at least a pixel tall along the plot's 900 pixels.
    EXPECT_GT(image.count(blue), 800);
    EXPECT_GT(image.count(orange), 800);
}

TEST(RunPicture, ManyChannelsGetARowEach) {
    RunResult result = run_of(6, 1000.0);
    for (int64_t channel = 0; channel < 6; ++channel) {
        result.plot.add(0, channel, -6.0, no_peak);
    }
    const Image image = draw(result);
    EXPECT_GT(image.count(blue), 800);
    EXPECT_GT(image.count(brown), 800);  // the last channel, in its own row
}

TEST(RunPicture, HeldPeakIsALineOverTheLevel) {
    RunResult without = run_of(1, 1000.0);
    RunResult with = run_of(1, 1000.0);
    for (double t = 0; t < 1000.0; t += 20.0) {
        without.plot.add(t, 0, -30.0, no_peak);
        with.plot.add(t, 0, -30.0, -3.0);
    }
    // A second line along the plot's 900 pixels, 27 dB above the level.
    EXPECT_GT(draw(with).count(any_blue), draw(without).count(any_blue) + 600);
}

TEST(RunPicture, SilentChannelIsNamedInTheLegend) {
    RunResult heard = run_of(2, 1000.0);
    RunResult silent = run_of(2, 1000.0);
    heard.plot.add(0, 0, -10.0, no_peak);
    heard.plot.add(0, 1, -20.0, no_peak);
    silent.plot.add(0, 0, -10.0, no_peak);
    silent.plot.add(0, 1, -999.0, no_peak);
    const auto ink = [](int r, int g, int b) { return r + g + b < 300; };
    // The legend stands right of the plot, which is 900 pixels wide.
    const Image a = draw(heard);
    const Image b = draw(silent);
    EXPECT_GT(b.count(a.width - 140, 0, a.width, a.height, ink),
              a.count(a.width - 140, 0, a.width, a.height, ink) + 20);
}

TEST(RunPicture, LevelScaleStandsBesideVerticalFrames) {
    RunResult result = run_of(1, 1000.0);
    result.range_low = -70;
    result.range_high = 6;
    Painting painting;
    painting.rect = {0, 0, 20, 200};
    result.frames.push_back({1000.0, 1000.0, painting});
    result.every_ms = 1000.0;
    result.plot.add(0, 0, -10.0, no_peak);
    const auto ink = [](int r, int g, int b) { return r + g + b < 400; };
    // Left of the frames (which start at x = 84), below the title.
    const Image vertical = draw(result);
    EXPECT_GT(vertical.count(20, 95, 84, 300, ink), 100);
    result.horizontal = true;  // no scale: the frames' heights say nothing
    EXPECT_EQ(draw(result).count(20, 95, 84, 300, ink), 0);
}

TEST(RunPicture, LevelScaleRunsUnderHorizontalFrames) {
    RunResult result = run_of(1, 1000.0);
    result.range_low = -60;
    result.range_high = 6;
    result.horizontal = true;
    // What the meter paints for one channel at -10 dB in a box 300 wide
    // with the default clip area: its bar area is 299 - 1 - 9 = 289 pixels
    // long and it leaves floor(289 / 6) = 48 of them unlit.
    Painting painting;
    painting.rect = {0, 0, 300, 40};
    using Kind = GraphicsOp::Kind;
    painting.ops.push_back({Kind::set_source_jrgba, {0.0, 1.0, 0.0, 1.0}});
    painting.ops.push_back({Kind::rectangle_fill_fast, {0, 0, 241, 40}});
    result.frames.push_back({1000.0, 1000.0, painting});
    result.every_ms = 1000.0;
    result.plot.add(0, 0, -10.0, no_peak);
    const Image image = draw(result);
    const auto lit = [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; };
    const auto ink = [](int r, int g, int b) { return r + g + b < 400; };
    // The frame's rows lie under the title (y 92) inside its backdrop; find
    // where the bar ends on the page.
    int end = -1;
    for (int x = 0; x < image.width; ++x) {
        if (image.count(x, 110, x + 1, 111, lit) == 1) {
            end = x;
        }
    }
    ASSERT_GT(end, 0);
    // Under the frame (its backdrop ends at y 140), the -10 dB tick stands
    // under the bar's last lit column and no other column next to it.
    EXPECT_GE(image.count(end, 142, end + 1, 145, ink), 3);
    EXPECT_EQ(image.count(end - 1, 142, end, 145, ink), 0);
    EXPECT_EQ(image.count(end + 1, 142, end + 2, 145, ink), 0);
    // Its label below it.
    EXPECT_GT(image.count(end - 10, 146, end + 11, 158, ink), 10);
}

}  // namespace
}  // namespace minihost::cli
