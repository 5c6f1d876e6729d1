// "new", "set", "get", "inspect", "msg", "save", "free": the box's life, its
// attributes and its messages.
#include "inspect_properties.hpp"
#include "script_commands.hpp"

namespace minihost::cli {

namespace {

// Throws MalformedLine both for a non-object and for an entry that will not convert; the second
// message quotes the key at fault, so the sender can find it in a large box.
Dictionary box_field(const Json& box) {
    if (!box.is_object()) {
        throw MalformedLine("field \"box\" must be an object");
    }
    Dictionary dictionary;
    std::string key, error;
    if (!dictionary_from_json(box, dictionary, key, error)) {
        throw MalformedLine("field \"box\", key " + quoted_for_message(key) + ": " + error);
    }
    return dictionary;
}

// Always two elements, minimum then maximum, with null for an end that is not in use: a minimum of
// 0 without a maximum gives [0,null], which keeps a limit of 0 distinct from no limit.
Json clip_filter_json(const AttributeInfo& attribute) {
    return Json::array({attribute.filter_usemin ? Json(attribute.filter_min) : Json(nullptr),
                        attribute.filter_usemax ? Json(attribute.filter_max) : Json(nullptr)});
}

// Inspector properties become keys beside "name", "type" and "size", not a nested object, so a
// property with one of those names would replace the value set here.
Json attribute_json(const AttributeInfo& attribute, const Box& box) {
    Json entry = {{"name", attribute.name}, {"type", attribute.type}, {"size", attribute.size}};
    for (const Property* property : properties_in_inspector_order(attribute)) {
        entry[property->name] = atoms_to_json(property->value);
    }
    if (attribute.has_filter) {
        entry["clip"] = clip_filter_json(attribute);
    }
    // Asked of the box itself, while everything above comes from the class's attribute
    // description.
    entry["disabled"] = box.attr_disabled(attribute.name);
    return entry;
}

}  // namespace

// The fields are read before the check for an existing box, so a malformed line is reported as
// malformed even when the command would be refused anyway.
void command_new(ScriptSession& session, const Fields& fields) {
    std::optional<Dictionary> saved;
    if (fields.has("box")) {
        saved = box_field(fields.json("box"));
    }
    const bool defaults = fields.boolean_or("defaults", true);
    if (session.has_box()) {
        throw Refusal("a box exists already: send \"free\" first");
    }

    std::string error;
    auto box = Box::create(meter_class_name, saved ? &*saved : nullptr, defaults, error);
    // Taken before the move below, which may leave the pointer empty. A failed creation is
    // answered with "ok" false, not with a Refusal.
    const bool ok = box != nullptr;
    session.adopt_box(std::move(box));
    session.output().write({{"event", "new"}, {"ok", ok}});
}

// Success writes no event here; a value the box turns down becomes a Refusal carrying the box's
// own error text.
void command_set(ScriptSession& session, const Fields& fields) {
    const std::string name = fields.string("attr");
    const Atoms value = fields.atoms("value");
    std::string error;
    if (!session.box().set_attr(name, value, error)) {
        throw Refusal(error);
    }
}

void command_get(ScriptSession& session, const Fields& fields) {
    const std::string name = fields.string("attr");
    Atoms value;
    std::string error;
    if (!session.box().get_attr(name, value, error)) {
        throw Refusal(error);
    }
    session.output().write({{"event", "attr"}, {"attr", name}, {"value", atoms_to_json(value)}});
}

void command_inspect(ScriptSession& session, const Fields&) {
    // Fetched first because each attribute's disabled state needs a live box: without one the
    // command is refused before the class is looked up.
    const Box& box = session.box();
    const auto info = find_class(meter_class_name);
    if (!info) {
        throw Refusal(std::string("no class ") + meter_class_name + " is registered");
    }

    Json messages = Json::array();
    for (const auto& message : info->messages) {
        messages.push_back(message.name);
    }
    Json attributes = Json::array();
    for (const auto& attribute : info->attributes) {
        attributes.push_back(attribute_json(attribute, box));
    }
    session.output().write({{"event", "class"},
                            {"name", info->name},
                            {"messages", std::move(messages)},
                            {"attributes", std::move(attributes)}});
}

void command_msg(ScriptSession& session, const Fields& fields) {
    const std::string name = fields.string("name");
    const Atoms args = fields.atoms_or_empty("args");
    std::string error;
    if (!session.box().send(name, args, error)) {
        throw Refusal(error);
    }
}

void command_save(ScriptSession& session, const Fields&) {
    // Starts as an object, so a box that saves nothing gives {} and not null.
    Json box = Json::object();
    for (const auto& [key, atoms] : session.box().save()) {
        box[key] = atoms_to_json(atoms);
    }
    session.output().write({{"event", "save"}, {"box", std::move(box)}});
}

void command_free(ScriptSession& session, const Fields&) {
    session.box();  // refuses when there is none
    session.free_box();
    session.output().write({{"event", "free"}});
}

}  // namespace minihost::cli
