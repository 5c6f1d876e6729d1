// The script mode's numbers: JSON in becomes the right atoms, and what goes
// out reads back to the same double, with NaN and the infinities as strings.
#include "json_atoms.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace minihost::cli {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// Compares the bytes, since == takes -0.0 and 0.0 as equal and would let a lost sign pass.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Digits from the first to the last non-zero one of the mantissa.
int significant_digits(const std::string& text) {
    // Collects the digits without sign and point: "0.00032" becomes "000032", whose first and last
    // non-zero digits stand at 4 and 5, which makes 2 significant digits. "-70.0" becomes "700"
    // and counts as 1.
    std::string digits;
    for (const char c : text) {
        if (c == 'e' || c == 'E') {
            // The digits of the exponent say nothing about precision: "1e+300" has one significant
            // digit, not two.
            break;
        }
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        // Zero, written "0.0" or "-0.0", has no non-zero digit to count from.
        return 0;
    }
    return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

TEST(FormatDouble, EveryFiniteValueReadsBackToTheSameDoubleAndStaysAFloat) {
    // Picked for the edges of the format: the smallest subnormal 5e-324, the largest finite value,
    // both zeros, whole numbers that must not turn into integers, and values beyond 2^53, where
    // not each integer has a double. 123456789012345678.0, for one, is stored as
    // 123456789012345680.
    const std::vector<double> values{0.1,
                                     1.0 / 3.0,
                                     -6.020599913279624,
                                     1e-5,
                                     1e-4,
                                     0.00032,
                                     1e300,
                                     1e-300,
                                     5e-324,
                                     DBL_MAX,
                                     -DBL_MIN,
                                     -0.0,
                                     0.0,
                                     1.0,
                                     20.0,
                                     -70.0,
                                     2.0e16,
                                     123456789012345678.0,
                                     0.95 * 0.95 * 0.5,
                                     1.3333333333333333};
    for (const double value : values) {
        const std::string text = format_double(value);
        EXPECT_TRUE(same_bits(std::strtod(text.c_str(), nullptr), value)) << text;
        // JSON tells a float from an integer by its spelling alone. "20" would come back as an
        // integer and change the type of the atom, while "20.0" or "1e+300" stays a float.
        EXPECT_NE(text.find_first_of(".e"), std::string::npos)
            << text << " reads back as an integer";
        // 17 significant digits are enough to identify a double, so more than that would be noise.
        EXPECT_LE(significant_digits(text), 17) << text;
    }
}

TEST(FormatDouble, WritesTheShortestForm) {
    struct Case {
        double value;
        const char* text;
    };
    // The comparison is between texts, so NaN can stand in the table although it equals no number,
    // and "-0.0" is told from "0.0". A whole number gets ".0", but a form with an exponent needs
    // no point: "1e+300".
    for (const Case& c :
         {Case{0.5, "0.5"}, Case{1.0, "1.0"}, Case{-70.0, "-70.0"}, Case{-0.0, "-0.0"},
          Case{0.1, "0.1"}, Case{1e300, "1e+300"}, Case{0.475, "0.475"}, Case{nan_value, "nan"},
          Case{inf_value, "inf"}, Case{-inf_value, "-inf"}}) {
        EXPECT_EQ(format_double(c.value), c.text);
    }
}

TEST(ToJsonLine, WritesOneCompactLineKeepingKeyOrderAndTypes) {
    // The keys are not in alphabetical order, so a writer that sorted them would put "event"
    // before "t" and fail. The float 20.0 keeps its point and the integers 1 and -3 get none.
    Json event = {{"t", 20.0}, {"event", "outlet"}, {"outlet", 1}, {"int", -3}};
    EXPECT_EQ(to_json_line(event), R"({"t":20.0,"event":"outlet","outlet":1,"int":-3})");

    // The line end inside the string has to leave as the two characters \n; written raw, it would
    // break the one-line output in two.
    Json nested = {{"z", Json::array({true, nullptr, "a\"b\nc", Json::array({0.25})})},
                   {"a", Json::object()}};
    EXPECT_EQ(to_json_line(nested), R"({"z":[true,null,"a\"b\nc",[0.25]],"a":{}})");
}

TEST(ToJsonLine, WritesNanAndInfinitiesAsStringsAtAnyDepth) {
    // JSON has no literal for these values. They are placed directly under a key, in an array, and
    // in an array within an object, so that a conversion of the top level alone would fail.
    Json event = {{"float", -inf_value},
                  {"rgba", Json::array({nan_value, inf_value, 0.5, 1.0})},
                  {"box", {{"level", Json::array({nan_value})}}}};
    EXPECT_EQ(to_json_line(event),
              R"({"float":"-inf","rgba":["nan","inf",0.5,1.0],"box":{"level":["nan"]}})");
}

// The type decides which of the other two fields is read. The field of the other kind is filled
// with 0 or nullptr and ignored.
struct AtomCase {
    const char* json;
    int64_t type;
    double number;       // for integer and float atoms
    const char* symbol;  // for symbol atoms
};

void PrintTo(const AtomCase& c, std::ostream* out) { *out << c.json; }

class AtomFromJson : public testing::TestWithParam<AtomCase> {};

TEST_P(AtomFromJson, GivesTheAtomOfTheScriptRules) {
    const AtomCase& c = GetParam();
    const auto atom = atom_from_json(Json::parse(c.json));
    // Stops here on an empty result, because the checks below dereference the atom.
    ASSERT_TRUE(atom.has_value()) << c.json;
    EXPECT_EQ(atom->type, c.type) << c.json;
    switch (c.type) {
        case PVK_ARG_LONG:
            // The table holds the number as a double, so integer cases have to stay small enough
            // for a double to hold exactly.
            EXPECT_EQ(atom->value.l, static_cast<int64_t>(c.number)) << c.json;
            break;
        case PVK_ARG_FLOAT:
            // The bits have to agree, except that any NaN matches a NaN: the sign and payload of a
            // NaN may differ without the value meaning anything else.
            EXPECT_TRUE(same_bits(atom->value.f, c.number) ||
                        (std::isnan(c.number) && std::isnan(atom->value.f)))
                << c.json << " gave " << atom->value.f;
            break;
        default:
            ASSERT_NE(atom->value.s, nullptr);
            // Compares the characters of the name, so an equal symbol passes wherever its name is
            // stored.
            EXPECT_STREQ(atom->value.s->name, c.symbol) << c.json;
    }
}

// A point or an exponent makes a float even when the value is whole: "20" is an integer atom, but
// "20.0" and "1e2" are floats. Of the strings, the exact spellings "nan", "inf" and "-inf" become
// floats; "NaN" and "Infinity" differ from them and stay symbols, and so does the empty string.
INSTANTIATE_TEST_SUITE_P(Values, AtomFromJson,
                         testing::Values(AtomCase{"20", PVK_ARG_LONG, 20, nullptr},
                                         AtomCase{"-3", PVK_ARG_LONG, -3, nullptr},
                                         AtomCase{"0", PVK_ARG_LONG, 0, nullptr},
                                         AtomCase{"20.0", PVK_ARG_FLOAT, 20.0, nullptr},
                                         AtomCase{"-70.5", PVK_ARG_FLOAT, -70.5, nullptr},
                                         AtomCase{"1e2", PVK_ARG_FLOAT, 100.0, nullptr},
                                         AtomCase{"2E-1", PVK_ARG_FLOAT, 0.2, nullptr},
                                         AtomCase{R"("nan")", PVK_ARG_FLOAT, nan_value, nullptr},
                                         AtomCase{R"("inf")", PVK_ARG_FLOAT, inf_value, nullptr},
                                         AtomCase{R"("-inf")", PVK_ARG_FLOAT, -inf_value, nullptr},
                                         AtomCase{R"("Vertical")", PVK_ARG_SYMBOL, 0, "Vertical"},
                                         AtomCase{R"("NaN")", PVK_ARG_SYMBOL, 0, "NaN"},
                                         AtomCase{R"("Infinity")", PVK_ARG_SYMBOL, 0, "Infinity"},
                                         AtomCase{R"("")", PVK_ARG_SYMBOL, 0, ""}),
                         [](const testing::TestParamInfo<AtomCase>& case_info) {
                             // The JSON text, spelled with letters and digits only.
                             std::string name;
                             for (const char c : std::string(case_info.param.json)) {
                                 // isalnum is undefined for a negative argument, and a plain char
                                 // may be negative, hence the cast.
                                 if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                                     name += c;
                                 } else if (c == '-') {
                                     name += "minus";
                                 } else if (c == '.') {
                                     name += "point";
                                 } else if (c == '"') {
                                     name += "q";
                                 }
                             }
                             // The index keeps the names apart whatever the text reduces to. The
                             // fourth case, 20.0, becomes "20point0_3", and the empty string in
                             // its quotes, the fourteenth case, becomes "qq_13".
                             return name + "_" + std::to_string(case_info.index);
                         });

TEST(AtomFromJson, RefusesWhatIsNoAtom) {
    // The last text is 2^64 - 1, which fits an unsigned 64-bit integer but not the signed one an
    // atom holds. It has to be refused, not wrapped round to -1.
    for (const char* text : {"true", "null", "[1]", R"({"a":1})", "18446744073709551615"}) {
        EXPECT_FALSE(atom_from_json(Json::parse(text)).has_value()) << text;
    }
}

TEST(AtomsFromJson, NamesAnIntegerBeyondTheAtomRange) {
    Atoms atoms;
    std::string error;
    // The same message is wanted whether the number stands inside an array or alone, the two
    // shapes that atoms_from_json takes.
    EXPECT_FALSE(atoms_from_json(Json::parse("[1, 18446744073709551615]"), atoms, error));
    EXPECT_NE(error.find("out of the 64-bit range"), std::string::npos) << error;
    EXPECT_FALSE(atoms_from_json(Json::parse("18446744073709551615"), atoms, error));
    EXPECT_NE(error.find("out of the 64-bit range"), std::string::npos) << error;
}

TEST(AtomsFromJson, TakesAnArrayOrOneValueStandingAlone) {
    Atoms atoms;
    std::string error;
    // The mixed array shows that the type is chosen for each element: the string "inf" ends up as
    // a float beside the symbol "x".
    ASSERT_TRUE(atoms_from_json(Json::parse(R"([1, 0.5, "x", "inf"])"), atoms, error)) << error;
    ASSERT_EQ(atoms.size(), 4u);
    EXPECT_EQ(atoms[0].type, PVK_ARG_LONG);
    EXPECT_EQ(atoms[1].type, PVK_ARG_FLOAT);
    EXPECT_EQ(atoms[2].type, PVK_ARG_SYMBOL);
    EXPECT_EQ(atoms[3].type, PVK_ARG_FLOAT);

    // The same atoms object is passed again on purpose. It held four atoms, so a size of 1 shows
    // that a call replaces the old content and does not append to it.
    ASSERT_TRUE(atoms_from_json(Json::parse("5"), atoms, error)) << error;
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_EQ(atoms[0].type, PVK_ARG_LONG);
    EXPECT_EQ(atoms[0].value.l, 5);

    // An empty array is valid input and not an error; it also has to clear the atom left by the
    // call before.
    ASSERT_TRUE(atoms_from_json(Json::array(), atoms, error)) << error;
    EXPECT_TRUE(atoms.empty());
}

TEST(AtomsFromJson, RefusesNestedAndUntypedValuesSayingWhy) {
    for (const char* text :
         {"[1, [2]]", R"([{"a":1}])", "[true]", "[null]", R"({"a":1})", "false"}) {
        // Declared inside the loop, so that a message left by an earlier text cannot satisfy the
        // check for a later one.
        Atoms atoms;
        std::string error;
        EXPECT_FALSE(atoms_from_json(Json::parse(text), atoms, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(AtomsToJson, WhatComesInGoesOutTheSameWay) {
    // The inputs are already in the form to_json_line writes, without blanks and with the shortest
    // floats, so plain text equality can be asked for. 6.0 must not come back as 6, and the last
    // text is the smallest 64-bit integer, whose positive counterpart does not exist in that type.
    for (const char* text : {R"([20,-70.0,6.0,"Vertical","nan","inf","-inf"])", "[]",
                             R"([0.047059,0.972549,0.392157,1.0])", "[-9223372036854775808]"}) {
        Atoms atoms;
        std::string error;
        ASSERT_TRUE(atoms_from_json(Json::parse(text), atoms, error)) << error;
        EXPECT_EQ(to_json_line(atoms_to_json(atoms)), text);
    }
}

TEST(NumberFields, NumbersWhereANumberIsExpected) {
    // The result is an optional, and an empty one equals no number, so a refused value fails these
    // comparisons without a separate has_value check.
    EXPECT_EQ(number_from_json(Json(3)), 3.0);
    EXPECT_EQ(number_from_json(Json(-0.25)), -0.25);
    EXPECT_EQ(number_from_json(Json("-inf")), -inf_value);
    EXPECT_TRUE(std::isnan(*number_from_json(Json("nan"))));
    EXPECT_FALSE(number_from_json(Json("soon")).has_value());
    EXPECT_FALSE(number_from_json(Json(true)).has_value());

    EXPECT_EQ(integer_from_json(Json(64)), 64);
    EXPECT_EQ(integer_from_json(Json::parse("9223372036854775807")),
              std::numeric_limits<int64_t>::max());
    // One more than the largest signed 64-bit value, which the check above still accepts.
    EXPECT_FALSE(integer_from_json(Json::parse("9223372036854775808")).has_value());
    EXPECT_FALSE(integer_from_json(Json(1.5)).has_value());
    // Refused although it is whole: what counts is that the value is a JSON integer, not that it
    // could be converted to one.
    EXPECT_FALSE(integer_from_json(Json(2.0)).has_value());
    EXPECT_FALSE(integer_from_json(Json("inf")).has_value());
}

TEST(AtomText, ShowsAtomsAsAnInspectorDoes) {
    const Atoms atoms{long_atom(20),
                      float_atom(-70.0),
                      float_atom(0.5),
                      symbol_atom("Vertical"),
                      symbol_atom("Background color"),
                      symbol_atom("")};
    // Quotes appear where the text would otherwise be ambiguous: around a name with a space, which
    // would read as two atoms, and around the empty name, which would not be seen at all.
    // "Vertical" stands bare.
    EXPECT_EQ(atoms_to_text(atoms), R"(20 -70.0 0.5 Vertical "Background color" "")");
    EXPECT_EQ(atom_to_text(float_atom(nan_value)), "nan");
}

// The line reader must build what the library's own parser builds, keys in
// the order written, a repeated key where it first stood.
TEST(ParseJsonLine, BuildsWhatTheLibraryParserBuilds) {
    // The texts mix nesting, empty containers, escapes, each kind of number, a repeated key,
    // single values outside any object, and blanks around an object.
    for (const char* text :
         {R"({"do":"new","box":{"interval":[50],"patching_rect":[0,0,20,100]}})",
          R"({"z":1,"a":{"y":[true,null,"x\u00e9\n",-0.5e3,18446744073709551615]},"m":[]})",
          R"({"a":1,"b":2,"a":3})", R"([[],{},[[{}]]])", R"("text")", "-12", " { } "}) {
        std::string error;
        const auto parsed = parse_json_line(text, error);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << error;
        const Json expected = Json::parse(text);
        EXPECT_EQ(*parsed, expected) << text;
        // The written form also shows key order and number type, since an integer and a float of
        // the same value are spelled differently, as 1 and 1.0.
        EXPECT_EQ(to_json_line(*parsed), to_json_line(expected)) << text;
    }
}

TEST(ParseJsonLine, KeepsTheOrderOfManyKeys) {
    std::string text = "{";
    constexpr int keys = 20000;
    for (int i = keys; i > 0; --i) {
        // Writes k20000 first and k1 last, so neither sorting nor reversing the keys would pass.
        // The last turn, i = 1, adds the closing brace in place of a comma.
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i > 1 ? "," : "}");
    }
    std::string error;
    const auto parsed = parse_json_line(text, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    ASSERT_EQ(parsed->size(), static_cast<size_t>(keys));
    int expected = keys;
    for (const auto& [key, value] : parsed->items()) {
        // An assertion, so that one key out of place ends the test and does not report thousands
        // of failures.
        ASSERT_EQ(key, "k" + std::to_string(expected));
        ASSERT_EQ(value.get<int>(), expected);
        --expected;
    }
    EXPECT_EQ(parsed->find("k1")->get<int>(), 1);
}

TEST(ParseJsonLine, RefusesWhatNoLineMayHoldSayingWhy) {
    // Exactly 100 nested arrays, the most that is accepted. One more pair of brackets round it
    // makes 101 and has to be refused.
    const std::string deepest = std::string(100, '[') + std::string(100, ']');
    struct Case {
        std::string text;
        const char* error_part;
    };
    // Bytes are counted from 1: the object before the zero byte is 13 bytes long, so the message
    // says byte 14. The zero byte is appended as a char because a string literal read as a C
    // string would end there. A line feed is legal white space in JSON but refused here, as no
    // single line can hold it. The 200000 open brackets have to fail on depth, not on the missing
    // end.
    const std::vector<Case> cases{
        {std::string("{\"do\":\"rect\"}") + '\0' + " {{{", "control character (0x00) at byte 14"},
        {std::string("{\"a\":\"x") + '\x01' + "\"}", "control character (0x01) at byte 8"},
        {std::string("[1,\n2]"), "control character (0x0A)"},
        {"[" + deepest + "]", "deeper than 100 levels"},
        {std::string(200000, '['), "deeper than 100 levels"},
        {R"({"do":)", "parse error"},
        {"[1e400]", "number overflow"},
        {"", "parse error"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Shows 40 characters at most, so the case with 200000 brackets does not flood the report.
        EXPECT_FALSE(parse_json_line(c.text, error).has_value()) << c.text.substr(0, 40);
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(parse_json_line(deepest, error).has_value()) << error;
    // Tab and carriage return are control characters too, but they are allowed between values.
    EXPECT_TRUE(parse_json_line("\t[1,\r2]\t", error).has_value()) << error;
}

TEST(QuotedForMessage, EscapesAndCutsWhatItEchoes) {
    const std::string long_text(100, 'x');
    // 63 bytes, then a two-byte character across the cut at 64.
    const std::string across_the_cut = std::string(63, 'x') + "\xc3\xa9" + "tail";
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The cut comes at 64 bytes, and the dots stand outside the closing quote, so they cannot be
    // taken for part of the text. In the last case byte 64 is the first half of a two-byte
    // character; that character is dropped whole, which leaves 63. The text with a zero byte needs
    // its length given, or it would end after "a".
    const std::vector<Case> cases{
        {"dance", "\"dance\""},
        {"da\nnce", "\"da\\nnce\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {long_text, "\"" + std::string(64, 'x') + "\"..."},
        {across_the_cut, "\"" + std::string(63, 'x') + "\"..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quoted_for_message(c.text), c.quoted);
    }
}

}  // namespace
}  // namespace minihost::cli
