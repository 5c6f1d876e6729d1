// Expected graphics calls of a paint, written the way the painters make
// them, and a comparison that names the first call that differs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/graphics.hpp"

namespace draw_test {

using Kind = minihost::GraphicsOp::Kind;
using Ops = std::vector<minihost::GraphicsOp>;

// Plain aggregates, so a test can write a rectangle as {90, 0, 9, 40}: left edge, top edge, then
// width and height, not a second corner.
struct Rect {
    double x, y, w, h;
};
struct Point {
    double x, y;
};

// Linear blend of all four channels, alpha included: f = 0 gives from, and f = 1 gives to up to
// rounding. Halfway from {0, 0.75, 0.25, 1} to {1, 0.75, 0, 1} is {0.5, 0.75, 0.125, 1}. f is not
// limited here, so callers keep it within 0 to 1.
inline pvk_rgba mix(const pvk_rgba& from, const pvk_rgba& to, double f) {
    return {(to.red - from.red) * f + from.red, (to.green - from.green) * f + from.green,
            (to.blue - from.blue) * f + from.blue, (to.alpha - from.alpha) * f + from.alpha};
}

// Builds the calls of one paint; gradients number their patterns from 0.
class Expect {
public:
    Expect& source(const pvk_rgba& c) {
        ops_.push_back({Kind::set_source_jrgba, {c.red, c.green, c.blue, c.alpha}});
        return *this;
    }
    Expect& fast(Rect r) {
        ops_.push_back({Kind::rectangle_fill_fast, {r.x, r.y, r.w, r.h}});
        return *this;
    }
    Expect& solid(const pvk_rgba& c, Rect r) {
        source(c);
        ops_.push_back({Kind::rectangle, {r.x, r.y, r.w, r.h}});
        ops_.push_back({Kind::fill});
        return *this;
    }
    // One gradient stands for seven calls in a fixed order: create, two colour stops, select,
    // path, fill, destroy. c0 belongs to the from end (offset 0) and c1 to the to end (offset 1),
    // so swapping the points without the colours reverses the ramp.
    Expect& gradient(Point from, const pvk_rgba& c0, Point to, const pvk_rgba& c1, Rect r) {
        // The number is used up even though the pattern is destroyed below, so the second gradient
        // of a paint expects pattern 1.
        const int p = patterns_++;
        ops_.push_back({Kind::pattern_create_linear, {from.x, from.y, to.x, to.y}, 0, p});
        ops_.push_back(
            {Kind::pattern_add_color_stop_rgba, {c0.red, c0.green, c0.blue, c0.alpha}, 0, p});
        ops_.push_back(
            {Kind::pattern_add_color_stop_rgba, {c1.red, c1.green, c1.blue, c1.alpha}, 1, p});
        ops_.push_back({Kind::set_source, {}, 0, p});
        ops_.push_back({Kind::rectangle, {r.x, r.y, r.w, r.h}});
        ops_.push_back({Kind::fill});
        ops_.push_back({Kind::pattern_destroy, {}, 0, p});
        return *this;
    }
    // Refers into this object. On a temporary chain the result must be copied or compared before
    // the full expression ends.
    const Ops& ops() const { return ops_; }

private:
    Ops ops_;
    int patterns_ = 0;
};

inline std::string describe(const minihost::GraphicsOp& op) {
    std::ostringstream s;
    // 17 significant digits tell any two doubles apart, so a mismatch in the last place shows in
    // the message.
    s.precision(17);
    s << minihost::op_name(op.kind) << " [" << op.values[0] << ", " << op.values[1] << ", "
      << op.values[2] << ", " << op.values[3] << "] offset " << op.offset << " pattern "
      << op.pattern;
    return s.str();
}

inline std::string describe(const Ops& ops) {
    std::string text;
    for (const auto& op : ops) {
        text += "  " + describe(op) + "\n";
    }
    return text;
}

// Values agree to 4 units in the last place (the painters' and these
// formulas may round differently); exactly for whole numbers.
inline bool close(double a, double b) {
    // Also settles two zeros and equal infinities, whose difference would be NaN.
    if (a == b) {
        return true;
    }
    const double scale = std::max(std::fabs(a), std::fabs(b));
    // The tolerance is relative: near 100 it is about 9e-14, while an expected 0 matches nothing
    // but 0. NaN matches nothing.
    return std::fabs(a - b) <= 4 * std::numeric_limits<double>::epsilon() * scale;
}

inline bool same_op(const minihost::GraphicsOp& a, const minihost::GraphicsOp& b) {
    if (a.kind != b.kind || a.pattern != b.pattern || !close(a.offset, b.offset)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!close(a.values[i], b.values[i])) {
            return false;
        }
    }
    return true;
}

inline ::testing::AssertionResult same_ops(const Ops& actual, const Ops& expected) {
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
        if (!same_op(actual[i], expected[i])) {
            return ::testing::AssertionFailure()
                   << "call " << i << " is " << describe(actual[i]) << "\n   expected "
                   << describe(expected[i]) << "\nall calls:\n"
                   << describe(actual);
        }
    }
    // Checked after the common calls, so a call missing in the middle is reported where the lists
    // part, and this message means that one list is the start of the other.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " calls, expected " << expected.size() << "\nall calls:\n"
               << describe(actual);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace draw_test
