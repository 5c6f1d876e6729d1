/*
 * Turns a line of JSON into a value, values into typed atoms, and atoms back into JSON or display
 * text. Parsing feeds a builder of its own, so that deep nesting is refused as it is met and
 * repeated keys are found through an index. The converters build on each other: dictionaries on
 * atom lists, lists on single atoms, atoms on the number and integer readers. Bad input comes back
 * as an empty optional or false, with an error text where the signature has one. Writing walks the
 * value by hand, because floats take their text from format_double.
 */
#include "json_atoms.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <vector>

namespace minihost::cli {

namespace {

// Declared ahead because arrays and objects call it for their elements, so the recursion goes as
// deep as the value nests.
void append_json(std::string& out, const Json& value);

void append_string(std::string& out, const std::string& text) {
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the library's default would
    // throw. The indent of -1 keeps the text on one line.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_array(std::string& out, const Json& value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_json(out, element);
    }
    out += ']';
}

void append_object(std::string& out, const Json& value) {
    out += '{';
    bool first = true;
    for (const auto& [key, element] : value.items()) {
        if (!first) {
            out += ',';
        }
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
                // JSON has no number for these, and the library's own dump would write null. As
                // the strings "nan", "inf" and "-inf" they can be read back by number_from_json.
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

// Builds the value of one line as the library's parser reports it. Objects
// are appended to, not searched: each open object keeps an index of its
// keys, so a line of n keys takes time in proportion to n.
class LineBuilder {
public:
    using string_t = Json::string_t;

    // The parser calls these as it reads; true lets it go on and false stops it. A scalar is
    // finished once placed, while an array or object stays on the open_ stack until its end is
    // reported.
    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const string_t&) { return put(Json(value)); }
    bool string(string_t& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // A key arrives before its value, so it waits here until place() takes it.
    bool key(string_t& name) {
        pending_key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = error.what();
        return false;
    }

    Json& root() { return root_; }
    const std::string& error() const { return error_; }

private:
    struct Open {
        Json* value;
        // From each key to its position in the object, which stays right because entries are only
        // appended or overwritten, never removed.
        std::unordered_map<std::string, size_t> keys;  // objects only
    };

    bool open(Json value) {
        // Checked before the value is placed: with 100 containers open, the 101st is refused and
        // nothing is built for it. The parser does not call parse_error when a callback answers
        // false, so the message has to be set here.
        if (static_cast<int>(open_.size()) >= json_nesting_limit) {
            error_ = "nests arrays and objects deeper than " + std::to_string(json_nesting_limit) +
                     " levels";
            return false;
        }
        Json* placed = place(std::move(value));
        open_.push_back({placed, {}});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    bool put(Json value) {
        place(std::move(value));
        return true;
    }

    // Where a value goes: the root, the end of the open array, or the
    // pending key of the open object. What it answers stays put while the
    // value is open, since only the value itself grows meanwhile.
    Json* place(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& parent = open_.back();
        if (parent.value->is_array()) {
            auto& array = parent.value->get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto& object = parent.value->get_ref<Json::object_t&>();
        // The size before the append is the position the new entry will get. In
        // {"a":1,"b":2,"a":3} the keys a and b get 0 and 1; the second a finds 0 and overwrites
        // that entry, giving {"a":3,"b":2}. The index copies the key, which leaves pending_key_
        // whole for the move below.
        const auto [at, fresh] = parent.keys.try_emplace(pending_key_, object.size());
        if (!fresh) {
            Json& repeated = (object.begin() + static_cast<std::ptrdiff_t>(at->second))->second;
            repeated = std::move(value);
            return &repeated;
        }
        object.push_back({std::move(pending_key_), std::move(value)});
        return &object.back().second;
    }

    Json root_;
    std::vector<Open> open_;
    std::string pending_key_;
    std::string error_;
};

// An element as a message shows it: a short scalar whole, and an array or
// object by its brackets alone, however much it holds.
std::string element_for_message(const Json& element) {
    if (element.is_array()) {
        return "[...]";
    }
    if (element.is_object()) {
        return "{...}";
    }
    if (element.is_string()) {
        return quoted_for_message(element.get_ref<const std::string&>());
    }
    return element.dump();
}

}  // namespace

std::optional<Json> parse_json_line(const std::string& text, std::string& error) {
    // Raw control characters are never JSON, and the parser would take a
    // NUL for the end of the text and run what came before it.
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control characters.
        const auto byte = static_cast<unsigned char>(text[i]);
        // A line feed is refused too, so the text must come without its line end. The position
        // reported counts from 1.
        if (byte < 0x20 && byte != '\t' && byte != '\r') {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            error =
                std::string("a control character (") + code + ") at byte " + std::to_string(i + 1);
            return std::nullopt;
        }
    }
    LineBuilder builder;
    if (!Json::sax_parse(text, &builder)) {
        error = builder.error();
        return std::nullopt;
    }
    return std::move(builder.root());
}

std::string quoted_for_message(const std::string& text) {
    constexpr size_t most = 64;
    if (text.size() <= most) {
        return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    // text[cut] is the first byte left out. If it continues a character, the cut moves back to
    // that character's first byte: with a two-byte character at offsets 63 and 64, the cut goes
    // from 64 to 63 and the whole character is dropped.
    size_t cut = most;
    // Never inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return Json(text.substr(0, cut)).dump(-1, ' ', false, Json::error_handler_t::replace) + "...";
}

std::string to_json_line(const Json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

std::optional<double> number_from_json(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    // The spelling must match exactly; "NaN" or "+inf" is no number here and ends up as a symbol
    // in atom_from_json.
    if (text == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

std::optional<int64_t> integer_from_json(const Json& value) {
    // Unsigned has to be tested first, because is_number_integer is true for unsigned values as
    // well and reading those as int64_t could wrap. 9223372036854775807 is taken,
    // 9223372036854775808 is not.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return std::nullopt;
}

std::optional<pvk_atom> atom_from_json(const Json& value) {
    if (value.is_number_float()) {
        return float_atom(value.get<double>());
    }
    // An integer out of range gives no atom rather than a rounded float; atoms_from_json asks
    // is_number_integer again to word that case differently from a wrong type.
    if (value.is_number_integer()) {
        const auto integer = integer_from_json(value);
        if (!integer) {
            return std::nullopt;
        }
        return long_atom(*integer);
    }
    if (value.is_string()) {
        // Tried before the symbol, so "nan", "inf" and "-inf" can never come out as symbol atoms.
        if (const auto number = number_from_json(value)) {
            return float_atom(*number);
        }
        return symbol_atom(value.get<std::string>());
    }
    return std::nullopt;
}

// Replaces what atoms held. When an element fails, the ones before it stay in atoms, so the result
// is only meaningful after true. An empty array succeeds with no atoms.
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
            error = "array element " + element_for_message(element) +
                    (element.is_number_integer() ? " is an integer out of the 64-bit range"
                                                 : " is neither a number nor a string");
            return false;
        }
        atoms.push_back(*atom);
    }
    return true;
}

// Stops at the first value that cannot be read; the entries before it remain in the dictionary,
// and key is written only in that case.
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
    // Answers an empty string for a missing symbol or name as well, so callers can compare the
    // result without testing pointers.
    if (atom.type != PVK_ARG_SYMBOL || atom.value.s == nullptr || atom.value.s->name == nullptr) {
        return "";
    }
    return atom.value.s->name;
}

// Objects and other types without a JSON form become null. NaN and the infinities stay floats here
// and get their string form only in to_json_line.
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
    for (const auto& atom : atoms) {
        array.push_back(atom_to_json(atom));
    }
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
            // Quotes keep a symbol with blanks recognisable as one item in a joined list, and make
            // an empty symbol visible as "".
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
        // Works as a test for the first atom because atom_to_text never answers an empty string.
        if (!text.empty()) {
            text += ' ';
        }
        text += atom_to_text(atom);
    }
    return text;
}

}  // namespace minihost::cli
