// The axes of the run picture: round steps, and ranges that hold what the
// meter reported.
#include "run_plot_scale.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace minihost::cli {
namespace {

// One row: a meter range and the reported levels go in, and the axis expected back is given as
// low, high, step.
struct DbCase {
    double range_low, range_high;
    std::vector<double> levels;
    Axis expected;
};

TEST(RunPlotScale, DecibelAxisHoldsTheRangeAndTheReports) {
    // Ends land on whole steps outside the range: -12 to 3 in steps of 2 ends at 4. A report at
    // -100 still pulls the low end down, while -100.5 and -999 leave it alone.
    const DbCase cases[] = {
        {-70, 6, {}, {-70, 10, 10}},
        {-70, 6, {-999, -6}, {-70, 10, 10}},
        {-70, 6, {-100, 4}, {-100, 10, 10}},  // a decay to the floor  // silence widens nothing
        {-70, 6, {-85, 9}, {-90, 10, 10}},    // a report below the range widens it
        {-12, 3, {}, {-12, 4, 2}},
        {-30, 6, {-100.5}, {-30, 6, 3}},  // below the silence floor
        {-116, 32, {}, {-120, 40, 20}},
    };
    for (const DbCase& c : cases) {
        std::vector<LevelReport> reports;
        for (const double level : c.levels) reports.push_back({0, 0, level});
        const Axis axis = db_axis(c.range_low, c.range_high, reports);
        // Exact comparison works here because these ends and steps are whole numbers, which
        // doubles hold exactly.
        EXPECT_EQ(axis.low, c.expected.low) << c.range_low << " " << c.range_high;
        EXPECT_EQ(axis.high, c.expected.high) << c.range_low << " " << c.range_high;
        EXPECT_EQ(axis.step, c.expected.step) << c.range_low << " " << c.range_high;
        // The -30 to 6 case meets this limit exactly: 36 / 3 + 1 = 13 ticks.
        EXPECT_LE(axis_ticks(axis).size(), 13u);
    }
}

TEST(RunPlotScale, LinearAxisReachesFullScaleAndOvers) {
    // The top stays at 1 until a level exceeds it, then goes to the next whole step: 1.58 gives
    // 1.6 in steps of 0.2.
    const std::pair<std::vector<double>, Axis> cases[] = {
        {{}, {0, 1, 0.1}},
        {{0.3, 0.9}, {0, 1, 0.1}},
        {{1.58}, {0, 1.6, 0.2}},
        {{3.7}, {0, 4, 0.5}},
    };
    for (const auto& [levels, expected] : cases) {
        std::vector<LevelReport> reports;
        for (const double level : levels) reports.push_back({0, 0, level});
        const Axis axis = linear_axis(reports);
        EXPECT_EQ(axis.low, expected.low);
        // Values such as 1.6 and 0.1 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(axis.high, expected.high, 1e-12);
        EXPECT_NEAR(axis.step, expected.step, 1e-12);
    }
}

TEST(RunPlotScale, TimeAxisStepsAreRound) {
    const std::pair<double, double> cases[] = {{8, 1}, {0.5, 0.05}, {60, 10}, {3, 0.5}, {1, 0.1}};
    for (const auto& [seconds, step] : cases) {
        const Axis axis = time_axis(seconds);
        EXPECT_NEAR(axis.step, step, 1e-12) << seconds;
        const auto ticks = axis_ticks(axis);
        // Stops the test here, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front(), 0.0);
        EXPECT_LE(ticks.back(), seconds + 1e-9);
        // With the check above, this pins the last tick to the final whole step within the run.
        // The slack absorbs rounding where the length is itself a multiple, as 0.5 is of 0.05.
        EXPECT_GT(ticks.back() + axis.step, seconds - 1e-9);
    }
}

}  // namespace
}  // namespace minihost::cli
