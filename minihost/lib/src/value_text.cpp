/*
 * Turns text into atoms: parse_values picks a converter by the type's name, splits the text at
 * whitespace and converts word by word. The converters try integer_of and float_of, which refuse a
 * word they cannot read to its end. A word refused as a number becomes a symbol, so none is
 * dropped. The symbol type skips the splitting and takes the whole text.
 */
#include "value_text.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace minihost::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The words are views into the caller's text, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) {
            ++i;
        }
        size_t start = i;
        while (i < text.size() && !is_space(text[i])) {
            ++i;
        }
        // Trailing whitespace leaves an empty last word, which is not kept: " 1  two " gives "1"
        // and "two".
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: sign, digits with an optional point, optional exponent.
// Words such as "inf" or "nan" are names, not numbers.
bool reads_as_number(std::string_view word, bool& integral) {
    size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        ++i;
    }
    size_t digits = 0;
    integral = true;
    while (i < word.size() && is_digit(word[i])) {
        ++i;
        ++digits;
    }
    if (i < word.size() && word[i] == '.') {
        integral = false;
        ++i;
        while (i < word.size() && is_digit(word[i])) {
            ++i;
            ++digits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) {
        return false;
    }
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        integral = false;
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
            ++i;
        }
        size_t exponent_digits = 0;
        while (i < word.size() && is_digit(word[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) {
            return false;
        }
    }
    // Anything left over makes the word a name: "12ab" stops at index 2 of 4.
    return i == word.size();
}

// std::from_chars reads a leading minus but not a plus, so the plus is taken off first.
std::string_view unsigned_part(std::string_view word) {
    return !word.empty() && word[0] == '+' ? word.substr(1) : word;
}

std::optional<double> float_of(std::string_view word) {
    bool integral = false;
    // Checked first because std::from_chars would itself accept "inf" and "nan".
    if (!reads_as_number(word, integral)) {
        return std::nullopt;
    }
    std::string_view digits = unsigned_part(word);
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // std::from_chars leaves the value untouched when out of range, while strtod still gives a
        // usable one: "1e999" becomes infinity, "1e-999" zero. The copy supplies the terminating
        // null that strtod needs.
        return std::strtod(std::string(digits).c_str(), nullptr);
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> integer_of(std::string_view word) {
    std::string_view digits = unsigned_part(word);
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Refuses "1.5", where reading stops at the point, and numbers beyond 64 bits; callers then
    // try float_of.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

pvk_atom symbol_of(std::string_view word) { return symbol_atom(std::string(word)); }

// The integer reading comes first because a double is exact only up to 2^53: 9007199254740993
// would lose its last digit. Words such as "2.5" or "1e3" go through a float atom, and
// atom_getlong makes the integer.
pvk_atom as_long(std::string_view word) {
    if (std::optional<int64_t> n = integer_of(word)) {
        return long_atom(*n);
    }
    if (std::optional<double> f = float_of(word)) {
        pvk_atom truncated = float_atom(*f);
        return long_atom(atom_getlong(&truncated));
    }
    return symbol_of(word);
}

pvk_atom as_float(std::string_view word) {
    if (std::optional<double> f = float_of(word)) {
        return float_atom(*f);
    }
    return symbol_of(word);
}

// The spelling decides the type: "3" gives a long, "3.0" and "1e3" give floats. An integer too
// large for 64 bits, such as 9223372036854775808, falls through to a float.
pvk_atom as_atom(std::string_view word) {
    bool integral = false;
    if (reads_as_number(word, integral)) {
        if (integral) {
            if (std::optional<int64_t> n = integer_of(word)) {
                return long_atom(*n);
            }
        }
        if (std::optional<double> f = float_of(word)) {
            return float_atom(*f);
        }
    }
    return symbol_of(word);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

Atoms parse_values(std::string_view text, const pvk_symbol* type) {
    const std::string_view name = type != nullptr && type->name != nullptr ? type->name : "atom";
    if (name == "symbol") {
        // Gives exactly one atom, even for blank text, and keeps inner spaces: " red blue "
        // becomes the symbol "red blue". The other types give no atoms for blank text.
        return {symbol_of(trimmed(text))};
    }
    // Stays in force for every type name not tested below, so an unknown type is read word by word
    // as "atom" is.
    pvk_atom (*convert)(std::string_view) = &as_atom;
    if (name == "char" || name == "long") {
        convert = &as_long;
    } else if (name == "float32" || name == "float64") {
        convert = &as_float;
    }
    Atoms values;
    for (std::string_view word : words_of(text)) {
        values.push_back(convert(word));
    }
    return values;
}

}  // namespace minihost::detail
