/*
 * Prepares a box's saved dictionary and the attribute values given as text. Text is split into
 * words, each word becomes the narrowest atom that fits, and for numeric attributes the remaining
 * words are looked up in the attribute's own properties. Input that cannot be used ends in a
 * RunError whose message names the key or attribute concerned.
 */
#include "run_box_setup.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "inspect_properties.hpp"
#include "json_atoms.hpp"
#include "run_config.hpp"

namespace minihost::cli {

namespace {

bool is_whole_number(const std::string& word) {
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // Turns down an empty word and a lone sign.
    if (i == word.size()) {
        return false;
    }
    for (; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

pvk_atom atom_of_word(const std::string& word) {
    if (word == "nan") {
        return float_atom(std::nan(""));
    }
    if (word == "inf") {
        return float_atom(HUGE_VAL);
    }
    if (word == "-inf") {
        return float_atom(-HUGE_VAL);
    }
    if (is_whole_number(word)) {
        // strtoll leaves errno alone on success, so an old error would otherwise look like an
        // overflow. A whole number too large for it, such as 9223372036854775808, falls through
        // and becomes a float.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(word.c_str(), &end, 10);
        if (errno == 0) {
            return long_atom(value);
        }
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The whole word must be used up, so "1e3" is the float 1000 but "12db" a symbol. A word that
    // overflows, such as "1e999", stays a symbol too.
    if (end == word.c_str() + word.size() && std::isfinite(value)) {
        return float_atom(value);
    }
    return symbol_atom(word);
}

bool is_number(const pvk_atom& atom) {
    return atom.type == PVK_ARG_LONG || atom.type == PVK_ARG_FLOAT;
}

// The menu words of an "enumindex" attribute, and the on/off of an
// "onoff" one, as their stored numbers.
std::optional<int64_t> word_value(const AttributeInfo& info, const std::string& word) {
    const Property* style = find_property(info, "style");
    const std::string kind = style && !style->value.empty() ? symbol_name(style->value[0]) : "";
    if (kind == "onoff") {
        if (lower(word) == "on") {
            return 1;
        }
        if (lower(word) == "off") {
            return 0;
        }
    }
    if (kind == "enumindex") {
        if (const Property* values = find_property(info, "enumvals")) {
            for (size_t i = 0; i < values->value.size(); ++i) {
                if (lower(symbol_name(values->value[i])) == lower(word)) {
                    // The position in the menu is the stored number: with enumvals Off, Low, High
                    // the word "high" gives 2.
                    return static_cast<int64_t>(i);
                }
            }
        }
    }
    return std::nullopt;
}

std::string menu_hint(const AttributeInfo& info) {
    const Property* values = find_property(info, "enumvals");
    if (values == nullptr || values->value.empty()) {
        return "";
    }
    std::string words;
    for (const pvk_atom& atom : values->value) {
        words += (words.empty() ? "" : ", ") + symbol_name(atom);
    }
    return " (menu: " + words + ")";
}

bool is_numeric_type(const std::string& type) {
    return type == "char" || type == "long" || type == "int32" || type == "float32" ||
           type == "float64";
}

Atoms parse_attribute_words(const std::string& text) {
    Atoms atoms;
    std::string word;
    auto flush = [&]() {
        if (!word.empty()) {
            atoms.push_back(atom_of_word(word));
        }
        word.clear();
    };
    for (const char c : text) {
        // Commas and white space separate alike and empty words are dropped, so "1, 2" and "1,,2"
        // both give two atoms. There is no quoting, hence a symbol from here never holds a blank.
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            flush();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it.
    flush();
    return atoms;
}

}  // namespace

Dictionary box_dictionary(const Json& box) {
    Dictionary dictionary;
    std::string key, error;
    if (!dictionary_from_json(box, dictionary, key, error)) {
        throw RunError("box file: \"" + key + "\" must be a number, a word, or a list of them");
    }
    return dictionary;
}

Atoms attribute_value(const std::string& name, const std::string& text, const AttributeInfo* info) {
    Atoms atoms = parse_attribute_words(text);
    if (atoms.empty()) {
        throw RunError("attribute '" + name + "' needs a value");
    }
    // Without a description, or for a type that is not numeric, the atoms go through as typed,
    // with neither words nor count checked.
    if (info == nullptr || !is_numeric_type(info->type)) {
        return atoms;
    }
    for (pvk_atom& atom : atoms) {
        if (is_number(atom)) {
            continue;
        }
        // Only symbols get here. "on" for an "onoff" attribute is replaced by the integer 1; a
        // word without a number ends the call, with the menu in the message if there is one.
        const auto number = word_value(*info, symbol_name(atom));
        if (!number) {
            throw RunError("attribute '" + name + "' cannot take '" + symbol_name(atom) +
                           "': it takes numbers" + menu_hint(*info));
        }
        atom = long_atom(*number);
    }
    // A size of 0 or less means no count is enforced. With size 4, "0.1 0.2 0.3" is refused as
    // "takes 4 values, not 3".
    if (info->size > 0 && static_cast<int64_t>(atoms.size()) != info->size) {
        throw RunError("attribute '" + name + "' takes " + std::to_string(info->size) +
                       (info->size == 1 ? " value" : " values") + ", not " +
                       std::to_string(atoms.size()));
    }
    return atoms;
}

}  // namespace minihost::cli
