/*
 * Reads the colours at the ends of a zone from the instance and mixes them linearly; the fraction
 * is not limited here, so only 0 to 1 stays between the two ends.
 */
#include "draw/zone_colors.h"

#include "class/module_values.h"

pvk_rgba meter_mix_color(const pvk_rgba& from, const pvk_rgba& to, double f) {
    return {(to.red - from.red) * f + from.red, (to.green - from.green) * f + from.green,
            (to.blue - from.blue) * f + from.blue, (to.alpha - from.alpha) * f + from.alpha};
}

pvk_rgba meter_fetch_color(meter_object* x, pvk_symbol* attr) {
    // Filled in beforehand because the result of the read is not checked: if nothing is written,
    // this value is returned.
    pvk_rgba color{0.0, 0.0, 0.0, 0.0};
    object_attr_getjrgba(x, attr, &color);
    return color;
}

pvk_rgba meter_lower_color(meter_object* x, double f) {
    const pvk_rgba warm = meter_fetch_color(x, meter_symbols.warmcolor);
    const pvk_rgba cold = meter_fetch_color(x, meter_symbols.coldcolor);
    return meter_mix_color(cold, warm, f);
}

pvk_rgba meter_upper_color(meter_object* x, double u) {
    const pvk_rgba hot = meter_fetch_color(x, meter_symbols.hotcolor);
    const pvk_rgba overload = meter_fetch_color(x, meter_symbols.overloadcolor);
    // Written from the overload end, so u = 1 gives overloadcolor exactly.
    return meter_mix_color(overload, hot, 1.0 - u);
}
