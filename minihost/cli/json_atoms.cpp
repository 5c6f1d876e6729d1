#include "json_atoms.hpp"

#include <cmath>
#include <limits>

namespace minihost::cli {

namespace {

void append_json(std::string& out, const Json& value);

void append_string(std::string& out, const std::string& text) {
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_array(std::string& out, const Json& value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        append_json(out, element);
    }
    out += ']';
}

void append_object(std::string& out, const Json& value) {
    out += '{';
    bool first = true;
    for (const auto& [key, element] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string(out, key);
        out += ':';
        append_json(out, element);
    }
    out += '}';
}

void append_json(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            append_object(out, value);
            break;
        case Json::value_t::array:
            append_array(out, value);
            break;
        case Json::value_t::number_float: {
            const double number = value.get<double>();
            if (std::isfinite(number)) {
                out += format_double(number);
            } else {
                append_string(out, format_double(number));
            }
            break;
        }
        case Json::value_t::string:
            append_string(out, value.get_ref<const std::string&>());
            break;
        default:
            // Integers, booleans and null have one text only.
            out += value.dump();
            break;
    }
}

}  // namespace

std::string to_json_line(const Json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

std::optional<double> number_from_json(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

std::optional<int64_t> integer_from_json(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

std::optional<pvk_atom> atom_from_json(const Json& value) {
    if (value.is_number_float()) return float_atom(value.get<double>());
    if (value.is_number_integer()) {
        const auto integer = integer_from_json(value);
        if (!integer) return std::nullopt;
        return long_atom(*integer);
    }
    if (value.is_string()) {
        if (const auto number = number_from_json(value)) return float_atom(*number);
        return symbol_atom(value.get<std::string>());
    }
    return std::nullopt;
}

bool atoms_from_json(const Json& value, Atoms& atoms, std::string& error) {
    atoms.clear();
    if (!value.is_array()) {
        const auto atom = atom_from_json(value);
        if (!atom) {
            error = value.is_number_integer()
                        ? value.dump() + " is an integer out of the 64-bit range"
                        : "expected an array of numbers and strings";
            return false;
        }
        atoms.push_back(*atom);
        return true;
    }
    for (const auto& element : value) {
        const auto atom = atom_from_json(element);
        if (!atom) {
            error = "array element " + element.dump() +
                    (element.is_number_integer() ? " is an integer out of the 64-bit range"
                                                 : " is neither a number nor a string");
            return false;
        }
        atoms.push_back(*atom);
    }
    return true;
}

bool dictionary_from_json(const Json& object, Dictionary& dictionary, std::string& key,
                          std::string& error) {
    dictionary.clear();
    for (const auto& [name, value] : object.items()) {
        Atoms atoms;
        if (!atoms_from_json(value, atoms, error)) {
            key = name;
            return false;
        }
        dictionary.emplace_back(name, std::move(atoms));
    }
    return true;
}

std::string symbol_name(const pvk_atom& atom) {
    if (atom.type != PVK_ARG_SYMBOL || atom.value.s == nullptr || atom.value.s->name == nullptr) {
        return "";
    }
    return atom.value.s->name;
}

Json atom_to_json(const pvk_atom& atom) {
    switch (atom.type) {
        case PVK_ARG_LONG:
            return atom.value.l;
        case PVK_ARG_FLOAT:
            return atom.value.f;
        case PVK_ARG_SYMBOL:
            return symbol_name(atom);
        default:
            return nullptr;
    }
}

Json atoms_to_json(const Atoms& atoms) {
    Json array = Json::array();
    for (const auto& atom : atoms) array.push_back(atom_to_json(atom));
    return array;
}

std::string atom_to_text(const pvk_atom& atom) {
    switch (atom.type) {
        case PVK_ARG_LONG:
            return std::to_string(atom.value.l);
        case PVK_ARG_FLOAT:
            return format_double(atom.value.f);
        case PVK_ARG_SYMBOL: {
            const std::string text = symbol_name(atom);
            if (text.empty() || text.find_first_of(" \t") != std::string::npos) {
                return Json(text).dump();
            }
            return text;
        }
        case PVK_ARG_OBJECT:
            return "<object>";
        default:
            return "<none>";
    }
}

std::string atoms_to_text(const Atoms& atoms) {
    std::string text;
    for (const auto& atom : atoms) {
        if (!text.empty()) text += ' ';
        text += atom_to_text(atom);
    }
    return text;
}

}  // namespace minihost::cli
