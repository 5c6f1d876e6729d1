// "paint", "resize", "rect", "assist", "drawparams": the box in its views and
// the host's queries.
#include "script_commands.hpp"

namespace minihost::cli {

namespace {

Json rect_json(const pvk_rect& rect) {
    return Json::array({rect.x, rect.y, rect.width, rect.height});
}

Json rgba_json(double red, double green, double blue, double alpha) {
    return Json::array({red, green, blue, alpha});
}

// The meaning of the values depends on the kind: a colour, a rectangle or two points. A linear
// pattern with values 0, 0, 0, 20 becomes "from" [0, 0] and "to" [0, 20]. Kinds without numbers
// write only their name.
Json op_json(const GraphicsOp& op) {
    const auto& v = op.values;
    switch (op.kind) {
        case GraphicsOp::Kind::set_source_jrgba:
            return {{"op", "set_source_jrgba"}, {"rgba", rgba_json(v[0], v[1], v[2], v[3])}};
        case GraphicsOp::Kind::rectangle_fill_fast:
            return {{"op", "rectangle_fill_fast"}, {"rect", Json::array({v[0], v[1], v[2], v[3]})}};
        case GraphicsOp::Kind::pattern_create_linear:
            return {{"op", "pattern_create_linear"},
                    {"from", Json::array({v[0], v[1]})},
                    {"to", Json::array({v[2], v[3]})}};
        case GraphicsOp::Kind::pattern_add_color_stop_rgba:
            return {{"op", "pattern_add_color_stop_rgba"},
                    {"offset", op.offset},
                    {"rgba", rgba_json(v[0], v[1], v[2], v[3])}};
        case GraphicsOp::Kind::set_source:
            return {{"op", "set_source"}};
        case GraphicsOp::Kind::rectangle:
            return {{"op", "rectangle"}, {"rect", Json::array({v[0], v[1], v[2], v[3]})}};
        case GraphicsOp::Kind::fill:
            return {{"op", "fill"}};
        case GraphicsOp::Kind::pattern_destroy:
            return {{"op", "pattern_destroy"}};
    }
    // Keeps one entry per drawing call even for a kind that has no case above.
    return {{"op", "unknown"}};
}

// Shared by "resize" and "rect", so both reply with the same "rect" event.
void write_rect(ScriptSession& session, View view, const pvk_rect& rect) {
    session.output().write(
        {{"event", "rect"}, {"view", view_name(view)}, {"rect", rect_json(rect)}});
}

}  // namespace

void command_paint(ScriptSession& session, const Fields& fields) {
    // The fields are read before the box is asked for, so a malformed line stops the run even when
    // there is no box to paint.
    const View view = fields.view();
    // An absent "png" and an empty one both mean that no picture is written.
    const std::string png = fields.has("png") ? fields.string("png") : std::string();
    Box& box = session.box();

    const Painting painting = box.paint(view);
    Json ops = Json::array();
    for (const auto& op : painting.ops) {
        ops.push_back(op_json(op));
    }
    // The reply goes out before the picture is tried. If the picture cannot be written, the script
    // sees a paint event followed by an error event, and the run goes on.
    session.output().write({{"event", "paint"},
                            {"view", view_name(view)},
                            {"rect", rect_json(painting.rect)},
                            {"ops", std::move(ops)}});

    std::string error;
    if (!png.empty() && !write_png(painting, png, error)) {
        throw Refusal(error);
    }
}

void command_resize(ScriptSession& session, const Fields& fields) {
    const View view = fields.view();
    const Json& size = fields.json("size");
    // Anything but an array of two leaves both numbers empty, so the single test below covers a
    // wrong type, a wrong length and a non-number: [100] and [100, "a"] are both malformed. The
    // range is not checked here, so zero or negative sizes reach the box as given.
    const bool pair = size.is_array() && size.size() == 2;
    const auto width = pair ? number_from_json(size[0]) : std::nullopt;
    const auto height = pair ? number_from_json(size[1]) : std::nullopt;
    if (!width || !height) {
        throw MalformedLine("field \"size\" must be [width, height]");
    }
    // Replies with the rectangle that the box returns, not with the size asked for.
    write_rect(session, view, session.box().resize(view, *width, *height));
}

void command_rect(ScriptSession& session, const Fields& fields) {
    const View view = fields.view();
    write_rect(session, view, session.box().rect(view));
}

void command_assist(ScriptSession& session, const Fields& fields) {
    const int64_t kind = fields.integer("kind");
    const int64_t index = fields.integer("index");
    // The numbers go to the box unchecked; when it gives no text, the reply holds null.
    const auto text = session.box().assist(kind, index);
    session.output().write({{"event", "assist"}, {"text", text ? Json(*text) : Json(nullptr)}});
}

void command_drawparams(ScriptSession& session, const Fields&) {
    // Takes no fields, hence no "view".
    const pvk_box_drawparams params = session.box().drawparams();
    const auto& c = params.background;
    session.output().write({{"event", "drawparams"},
                            {"field", static_cast<double>(params.border_size)},
                            {"color", rgba_json(c.red, c.green, c.blue, c.alpha)}});
}

}  // namespace minihost::cli
