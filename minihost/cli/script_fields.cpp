/*
 * Reads typed values out of one JSON command object. The typed readers fetch through json(), which
 * throws for an absent name, then check the type and throw through malformed(), so a caller gets a
 * usable value or an exception. Defaults apply to absence only: a field that is present with the
 * wrong type, null included, still throws.
 */
#include "script_fields.hpp"

namespace minihost::cli {

void Fields::malformed(const char* name, const std::string& why) {
    throw MalformedLine(std::string("field \"") + name + "\" " + why);
}

bool Fields::has(const char* name) const { return command_.contains(name); }

// The reference points into the command object, which Fields does not own, so it must not outlive
// that object.
const Json& Fields::json(const char* name) const {
    const auto found = command_.find(name);
    if (found == command_.end()) {
        malformed(name, "is missing");
    }
    return *found;
}

double Fields::number(const char* name) const {
    const auto value = number_from_json(json(name));
    if (!value) {
        malformed(name, "must be a number");
    }
    return *value;
}

int64_t Fields::integer(const char* name) const {
    const auto value = integer_from_json(json(name));
    if (!value) {
        malformed(name, "must be an integer");
    }
    return *value;
}

bool Fields::boolean(const char* name) const {
    const Json& value = json(name);
    if (!value.is_boolean()) {
        malformed(name, "must be true or false");
    }
    return value.get<bool>();
}

bool Fields::boolean_or(const char* name, bool fallback) const {
    return has(name) ? boolean(name) : fallback;
}

std::string Fields::string(const char* name) const {
    const Json& value = json(name);
    if (!value.is_string()) {
        malformed(name, "must be a string");
    }
    return value.get<std::string>();
}

Atoms Fields::atoms(const char* name) const {
    Atoms result;
    std::string error;
    if (!atoms_from_json(json(name), result, error)) {
        malformed(name, error);
    }
    return result;
}

Atoms Fields::atoms_or_empty(const char* name) const { return has(name) ? atoms(name) : Atoms{}; }

View Fields::view() const {
    if (!has("view")) {
        return View::patching;
    }
    const std::string name = string("view");
    if (name == "patching") {
        return View::patching;
    }
    if (name == "presentation") {
        return View::presentation;
    }
    // No return follows, because malformed() is declared noreturn.
    malformed("view", "must be \"patching\" or \"presentation\"");
}

const char* view_name(View view) {
    return view == View::presentation ? "presentation" : "patching";
}

}  // namespace minihost::cli
