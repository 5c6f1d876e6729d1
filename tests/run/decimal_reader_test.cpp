// The one number reader of the command's options: plain decimals only.
#include "decimal_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace minihost::cli {
namespace {

// A sign, a missing digit on one side of the point and an exponent in either case are accepted. A
// refused text would fail the comparison too, since an empty result equals no number.
TEST(DecimalReader, ReadsPlainDecimals) {
    const std::pair<const char*, double> cases[] = {{"1", 1},      {"-12", -12}, {"+0.5", 0.5},
                                                    {".25", 0.25}, {"3.", 3},    {"2e3", 2000},
                                                    {"1E-2", 0.01}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(read_decimal(text), value) << text;
    }
}

// The whole text must be a number: spaces and units are not skipped. "1e999" is well formed but
// too large for a double.
TEST(DecimalReader, RefusesEverythingElse) {
    for (const char* text : {"", "inf", "-inf", "nan", "infinity", "0x10", "0x1p-1", "1e", "e3",
                             ".", "-", "1.5.2", "3 ", " 3", "3ms", "1e999", "1,5", "--1"}) {
        EXPECT_FALSE(read_decimal(text).has_value()) << "'" << text << "'";
    }
}

// The last text has twenty digits, more than 64 bits can hold, and is refused instead of wrapped.
TEST(DecimalReader, WholeNumbersAreDigitsOnly) {
    EXPECT_EQ(read_whole("64"), 64);
    EXPECT_EQ(read_whole("-3"), -3);
    for (const char* text : {"", "1.0", "1e2", "0x40", "64k", "+", "99999999999999999999"}) {
        EXPECT_FALSE(read_whole(text).has_value()) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace minihost::cli
