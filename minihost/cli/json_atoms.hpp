// JSON and the host's atoms, as the script mode reads and writes them.
//
// In: a JSON integer is an integer atom, a number with a fraction or an
// exponent a float atom, the strings "nan", "inf" and "-inf" float atoms, any
// other string a symbol atom.
// Out: floats in the shortest form that reads back to the same double (with
// ".0" on whole values, so that they read back as floats), NaN and the
// infinities as the strings "nan", "inf" and "-inf".
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "minihost/minihost.hpp"
#include "number_text.hpp"

namespace minihost::cli {

using Json = nlohmann::ordered_json;

// How deep a line of JSON may nest arrays and objects. Deeper text is
// refused before anything is built from it, the same on every platform.
constexpr int json_nesting_limit = 100;

// Reads one line of JSON text, in time and memory linear in its length,
// keys of objects kept in their order (a repeated key keeps its first place
// and its last value). Refuses, with `error` saying why and where: text that
// is not JSON (as the library's parser words it), a control character other
// than tab or carriage return (a NUL would otherwise end the text early),
// and nesting deeper than json_nesting_limit.
std::optional<Json> parse_json_line(const std::string& text, std::string& error);

// `text` as a JSON string, for echoing inside a one-line message: control
// characters escaped, and cut short (with "...") past 64 bytes.
std::string quoted_for_message(const std::string& text);

// One line of JSON text (no line end), floats as above.
std::string to_json_line(const Json& value);

// A number where one is expected: a JSON number or one of the strings
// "nan", "inf", "-inf". Nullopt for anything else.
std::optional<double> number_from_json(const Json& value);

// An integer where one is expected: a JSON integer within 64 bits.
std::optional<int64_t> integer_from_json(const Json& value);

// An atom from one JSON value (number or string); nullopt for anything else.
std::optional<pvk_atom> atom_from_json(const Json& value);

// Atoms from an array of numbers and strings, or from one number or string
// standing alone. False, with `error` saying why, for anything else.
bool atoms_from_json(const Json& value, Atoms& atoms, std::string& error);

// A saved box dictionary from a JSON object, keys in order, each value read
// as atoms_from_json reads it. False, with `key` naming the key it cannot
// take and `error` saying why, for anything else.
bool dictionary_from_json(const Json& object, Dictionary& dictionary, std::string& key,
                          std::string& error);

// The text of a symbol atom; empty for any other atom.
std::string symbol_name(const pvk_atom& atom);

Json atom_to_json(const pvk_atom& atom);
Json atoms_to_json(const Atoms& atoms);

// An atom as an inspector shows it: numbers as in JSON, symbols as their
// text (quoted when they hold spaces).
std::string atom_to_text(const pvk_atom& atom);
std::string atoms_to_text(const Atoms& atoms);

}  // namespace minihost::cli
