/*
 * Handles a paint request: gets the box rectangle and graphics context for the view, then picks a
 * painter from mode and orientation. Both settings are loaded once, before anything is drawn, so a
 * change from another thread cannot switch painters halfway. Any non-zero orientation counts as
 * horizontal.
 */
#include "draw/meter_paint.h"

#include "class/shared_field.h"
#include "draw/meter_painters.h"

void meter_paint(meter_object* x, pvk_patcherview* view) {
    pvk_rect rect{0.0, 0.0, 0.0, 0.0};
    jbox_get_rect_for_view(&x->box_header.header, view, &rect);
    pvk_graphics* g = patcherview_get_jgraphics(view);
    const bool horizontal = load_shared(x->orientation) != 0;
    switch (load_shared(x->mode)) {
        case 0:
            if (horizontal) {
                meter_paint_db_horizontal(x, g, rect);
            } else {
                meter_paint_db_vertical(x, g, rect);
            }
            break;
        case 1:
            if (horizontal) {
                meter_paint_linear_horizontal(x, g, rect);
            } else {
                meter_paint_linear_vertical(x, g, rect);
            }
            break;
        default:
            // No mode applied yet (255 until the attribute system sets one).
            break;
    }
}
