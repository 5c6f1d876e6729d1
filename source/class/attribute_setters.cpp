/*
 * Checks values the host hands to an attribute, then stores them in the meter's shared fields. The
 * accessors return 0 even when they ignore the input, so a short or null argument list leaves the
 * object unchanged. A mode change also swaps the report clock, and a change of orientation turns
 * the box.
 */
#include "class/attribute_setters.h"

#include "class/module_values.h"
#include "class/shared_field.h"

namespace {

// Not-a-number and values at or below the lower limit take the lower limit.
double clamp_above(double value, double lowest, double highest) {
    // The test is negated because every comparison with not-a-number is false; "value < lowest"
    // would let it pass. With limits -116 and -12, -200 gives -116 and 0 gives -12.
    if (!(value > lowest)) {
        return lowest;
    }
    return value > highest ? highest : value;
}

// In decibel mode the range and the decibel threshold apply, in linear mode
// the linear threshold.
void enable_mode_attributes(meter_object* x, uint8_t mode) {
    // Mode 1 yields the flags 1, 1, 0 for the three calls below, mode 0 yields 0, 0, 1.
    const int64_t linear = mode == 1 ? 1 : 0;
    object_attr_setdisabled(x, meter_symbols.display_range, linear);
    object_attr_setdisabled(x, meter_symbols.threshold_db, linear);
    object_attr_setdisabled(x, meter_symbols.threshold_linear, 1 - linear);
}

void swap_size(pvk_size& size) {
    const double width = size.width;
    size.width = size.height;
    size.height = width;
}

}  // namespace

double clamp_display_range_low(double db) { return clamp_above(db, -116.0, -12.0); }

double clamp_display_range_high(double db) { return clamp_above(db, 3.0, 32.0); }

uint8_t orientation_from_long(int64_t value) { return value <= 0 ? 0 : 1; }

pvk_err meter_set_display_range(meter_object* x, pvk_object* /*attr*/, int64_t argc,
                                pvk_atom* argv) {
    if (argc < 2 || argv == nullptr) {
        return 0;
    }
    // The two clamps cannot overlap (-12 is below 3), so low stays under high without comparing
    // them: the input "0 0" is stored as -12 and 3.
    store_shared(x->display_range[0], clamp_display_range_low(atom_getfloat(&argv[0])));
    store_shared(x->display_range[1], clamp_display_range_high(atom_getfloat(&argv[1])));
    return 0;
}

pvk_err meter_set_mode(meter_object* x, pvk_object* /*attr*/, int64_t argc, pvk_atom* argv) {
    if (argc < 1 || argv == nullptr) {
        return 0;
    }
    // Only the low byte counts: 2 stays 2 and -1 becomes 255, both refused below.
    const auto mode = static_cast<uint8_t>(atom_getlong(&argv[0]) & 0xff);
    // Setting the current mode again leaves a pending report undisturbed.
    if (mode == load_shared(x->mode)) {
        return 0;
    }
    if (mode != 0 && mode != 1) {
        return 0;
    }
    store_shared(x->mode, mode);
    // Cancel before the pointer changes; afterwards report_clock names the other clock and the old
    // one would still fire.
    clock_unset(load_shared(x->report_clock));
    store_shared(x->report_clock, mode == 0 ? x->db_clock : x->linear_clock);
    enable_mode_attributes(x, mode);
    if (sys_getdspobjdspstate(&x->box_header.header) != 0) {
        clock_delay(load_shared(x->report_clock), load_shared(x->interval));
    }
    return 0;
}

pvk_err meter_set_orientation(meter_object* x, pvk_object* /*attr*/, int64_t argc, pvk_atom* argv) {
    if (argc < 1 || argv == nullptr) {
        return 0;
    }
    const uint8_t orientation = orientation_from_long(atom_getlong(&argv[0]));
    // Read before the store, or the comparison below would always match and the box would never
    // turn.
    const uint8_t before = load_shared(x->orientation);
    store_shared(x->orientation, orientation);
    if (orientation == before) {
        return 0;
    }
    // Turning the box swaps width and height in both views.
    pvk_size size{};
    // Each view keeps its own size, so each is read, swapped and written separately: 5 by 100
    // becomes 100 by 5.
    jbox_get_patching_size(&x->box_header, &size);
    swap_size(size);
    jbox_set_patching_size(&x->box_header, &size);
    jbox_get_presentation_size(&x->box_header, &size);
    swap_size(size);
    jbox_set_presentation_size(&x->box_header, &size);
    return 0;
}
