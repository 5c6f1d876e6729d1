/*
 * Fits a proposed box size to the limits of the box's orientation: the handler passes both sides
 * through a calculation without side effects and writes the result back in place.
 */
#include "class/meter_oksize.h"

#include <cmath>

#include "class/shared_field.h"

namespace {

// Sizes a hair above a whole number still count as that number.
constexpr double rounding_slack = 0.0001;

struct side_limits {
    double lowest;
    double highest;
};
constexpr side_limits thickness{1.0, 500.0};
constexpr side_limits length{30.0, 2048.0};

double fit_side(double proposed, side_limits limits) {
    // 100.00005 less the slack is 99.99995 and gives 100, while 100.3 gives 101.
    const double whole = std::ceil(proposed - rounding_slack);
    // Comparisons with not-a-number are false, so the negated test catches it; a plain less-than
    // would let it through.
    if (!(whole >= limits.lowest)) {
        return limits.lowest;
    }
    return whole > limits.highest ? limits.highest : whole;
}

}  // namespace

pvk_size meter_allowed_size(uint8_t orientation, pvk_size proposal) {
    switch (orientation) {
        case 0:
            return pvk_size{fit_side(proposal.width, thickness), fit_side(proposal.height, length)};
        case 1:
            return pvk_size{fit_side(proposal.width, length), fit_side(proposal.height, thickness)};
        default:
            return proposal;
    }
}

int64_t meter_oksize(meter_object* x, pvk_rect* proposal) {
    // The host may ask again while the box is being resized from here.
    if (x->in_oksize != 0) {
        return 0;
    }
    x->in_oksize = 1;
    const pvk_size allowed = meter_allowed_size(load_shared(x->orientation),
                                                pvk_size{proposal->width, proposal->height});
    proposal->width = allowed.width;
    proposal->height = allowed.height;
    // Left set, it would make every later call return early with its proposal unfitted.
    x->in_oksize = 0;
    return 0;
}
