// Boxes and levels no one means to draw: empty, fractional, negative and
// endless sizes, levels that are not numbers. Every paint stays inside the
// box, hands the host only finite numbers, destroys each gradient it makes
// and renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "expected_ops.hpp"
#include "meter_box.hpp"

namespace {

using namespace draw_test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Level {
    double amplitude, peak;
    int32_t hold_samples;
};

// The extent a paint may fill. Negative, NaN and infinite sizes all become 0, so in such a box
// only rectangles without extent at the origin side pass.
double usable(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// What is wrong with a painting, or "" when nothing is.
std::string fault_of(const minihost::Painting& p) {
    const double w = usable(p.rect.width);
    const double h = usable(p.rect.height);
    // The one gradient now alive, or -1 for none. A single number is enough because a second
    // create before the destroy is itself a fault.
    int open_pattern = -1;
    for (const auto& op : p.ops) {
        for (double v : op.values) {
            // This must come before the rectangle check: comparisons with NaN are false, so a NaN
            // coordinate would pass there as inside the box.
            if (!std::isfinite(v)) {
                return "a value that is not finite in " + describe(op);
            }
        }
        switch (op.kind) {
            case Kind::rectangle:
            case Kind::rectangle_fill_fast: {
                // The values are x, y, width and height, compared with no tolerance. In a box 12
                // wide, x 10 with width 3 ends at 13 and is reported.
                const auto& r = op.values;
                if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || r[0] + r[2] > w ||
                    r[1] + r[3] > h) {
                    return "outside the box: " + describe(op);
                }
                break;
            }
            case Kind::pattern_create_linear:
                if (open_pattern != -1) {
                    return "a gradient made while another lives: " + describe(op);
                }
                open_pattern = op.pattern;
                break;
            case Kind::pattern_destroy:
                // Also catches a second destroy of the same gradient, as the first has set
                // open_pattern back to -1.
                if (op.pattern != open_pattern) {
                    return "destroys a gradient it did not make: " + describe(op);
                }
                open_pattern = -1;
                break;
            default:
                break;
        }
    }
    // A create with no destroy after it shows only once all operations are read.
    return open_pattern == -1 ? "" : "a gradient left alive";
}

TEST(BadInput, EveryPaintStaysInsideTheBoxAndRenders) {
    const struct {
        double width, height;
    } sizes[] = {{0, 0},       {0.5, 0.5}, {1, 1},     {2.9, 2.9}, {3.7, 100.2},
                 {100.2, 3.7}, {12, 9.5},  {-10, 40},  {40, -10},  {nan, 40},
                 {40, nan},    {inf, inf}, {-inf, 40}, {1e12, 30}};
    // One level is set on all channels of a box. The pairs with a single NaN show whether
    // amplitude and peak are each guarded, not just both together.
    const Level levels[] = {
        {nan, nan, 100},     {inf, inf, 100},     {-inf, -inf, 100}, {-1, -1, 100},
        {1e300, 1e300, 100}, {1e-310, 1e-310, 1}, {0.5, nan, 100},   {nan, 0.5, 100},
        {0.5, 0.9, -5},      {1.0, 1.0, 100},
    };
    const std::string png = ::testing::TempDir() + "zell_draw_bad_input.png";
    // 24 looks, 14 sizes and 10 levels make 3360 paintings, so a slow step added to the innermost
    // loop is felt.
    for (int mode : {0, 1}) {
        for (int orientation : {0, 1}) {
            for (int clip_size : {0, 1, 2}) {
                for (int channels : {1, 3}) {
                    for (const auto& size : sizes) {
                        MeterLook look;
                        look.mode = mode;
                        look.orientation = orientation;
                        look.clip_size = clip_size;
                        look.channels = channels;
                        look.width = size.width;
                        look.height = size.height;
                        // One box serves all ten levels in turn, so each paint after the first
                        // also meets whatever the box keeps from the levels before it.
                        MeterBox box(look);
                        // Stops the whole test, since nothing below means anything without a box.
                        ASSERT_TRUE(box.ok());
                        for (const Level& level : levels) {
                            // The loops share one set of checks, so this trace is what names the
                            // failing combination.
                            SCOPED_TRACE(::testing::Message()
                                         << "mode " << mode << " orientation " << orientation
                                         << " clip_size " << clip_size << " channels " << channels
                                         << " box " << size.width << " x " << size.height
                                         << " amplitude " << level.amplitude << " peak "
                                         << level.peak);
                            for (int j = 0; j < channels; ++j) {
                                box.channel(j, level.amplitude, level.peak, level.hold_samples);
                            }
                            const minihost::Painting p = box.paint();
                            EXPECT_EQ(fault_of(p), "");
                            // A box a few pixels each way shows at least its
                            // background, so staying inside is not met by
                            // drawing nothing.
                            if (usable(p.rect.width) >= 3 && usable(p.rect.height) >= 3) {
                                // The usable size is asked, so boxes with a NaN, negative or
                                // infinite side may paint nothing.
                                EXPECT_FALSE(p.ops.empty());
                            }
                            // Any box cairo can hold renders; NaN and negative sizes too.
                            if (!(p.rect.width > 200) && !(p.rect.height > 200)) {
                                // The condition is written as "not greater" because NaN > 200 is
                                // false, which lets NaN through; `<= 200` would skip it. Infinite
                                // sides and the 1e12 one are left out, while -infinity renders.
                                // Each picture overwrites the last in the same file.
                                std::string error;
                                EXPECT_TRUE(minihost::write_png(p, png, error)) << error;
                            }
                        }
                    }
                }
            }
        }
    }
    std::remove(png.c_str());
}

}  // namespace
