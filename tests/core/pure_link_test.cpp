// The core library on its own, with nothing of the host linked: its level
// and geometry functions answer as the handlers above them rely on.
#include <gtest/gtest.h>

#include "core/geometry.h"
#include "core/levels.h"

namespace {

TEST(PureCore, LevelsWorkWithoutTheHost) {
    // The largest absolute value belongs to a negative sample, so a plain maximum would give 0.5.
    const double samples[] = {0.25, -0.75, 0.5};
    EXPECT_EQ(vector_peak(samples, 3), 0.75);
    // No frames leave the scan's start value.
    EXPECT_EQ(vector_peak(samples, 0), meter_vector_max_start);
    EXPECT_DOUBLE_EQ(amplitude_to_db(0.1), -20.0);
    EXPECT_DOUBLE_EQ(db_to_amplitude(-20.0), 0.1);
    // From a cleared state a new peak of 0.5 restarts the countdown at the full 48000; the 64
    // frames of this vector are not taken off.
    const meter_levels after = measure_vector({0.0, 0.0, 0}, 0.5, 64, 48000);
    EXPECT_EQ(after.amplitude, 0.5);
    EXPECT_EQ(after.peak, 0.5);
    EXPECT_EQ(after.hold_samples, 48000);
    EXPECT_EQ(hold_countdown(48000, 48000.0), 43200);
    EXPECT_TRUE(channel_changed_linear({0.5, 0.5, 0.25, 0.5}, 0.125));
    EXPECT_EQ(clamp_display_range_low(-200.0), -116.0);
}

TEST(PureCore, GeometryWorksWithoutTheHost) {
    const meter_layout layout = meter_channel_layout(2, 20.0);
    EXPECT_EQ(layout.drawn_count, 2);
    EXPECT_EQ(layout.channel_thickness, 10.0);
    EXPECT_EQ(meter_horizontal_layout(100.0, 9.0).bar_length, 89.0);
    EXPECT_EQ(meter_vertical_layout(100.0, 9.0).bar_area_top, 10.0);
    // The rectangle spans x from -5 to 4. Cutting it at the box's left edge moves x to 0 and
    // leaves a width of 4.
    const meter_rect r = meter_rect_inside({-5, 0, 9, 40}, 5, 40);
    EXPECT_EQ(r.x, 0.0);
    EXPECT_EQ(r.width, 4.0);
    EXPECT_EQ(meter_db_bar_level(-35.0, -70.0, 6.0, 9.0).zone, meter_zone::lower);
    // Both sides are limited: 0.5 is raised to 1 and 5000 cut to 2048.
    const meter_size size = meter_vertical_box_size({0.5, 5000});
    EXPECT_EQ(size.width, 1.0);
    EXPECT_EQ(size.height, 2048.0);
}

}  // namespace
