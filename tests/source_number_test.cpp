/*
 * Checks that ParseSourceNumber reads a text as atoi and strtol do for values within the 32-bit
 * range, returns 0 for a number outside that range instead of wrapping, and returns 0 for null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "values/source_number.h"

namespace {

struct NumberCase {
    const char* text;
    int32_t number;
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << "'" << c.text << "'"; }

class SourceNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(SourceNumberTest, ReadsAsAtoiWithoutWrapping) {
    EXPECT_EQ(logvalues::ParseSourceNumber(GetParam().text), GetParam().number)
        << "text '" << GetParam().text << "'";
}

// Only C white space is skipped, so a leading 0xA0 byte gives 0. 2147483648 and -2147483649 fall
// just outside the int32 range and give 0, while -2147483648 is kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, SourceNumberTest,
    testing::Values(NumberCase{"1", 1}, NumberCase{" +2", 2}, NumberCase{"2abc", 2},
                    NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"0", 0},
                    NumberCase{"-1", -1}, NumberCase{"\t\n\v\f\r 3", 3}, NumberCase{"0004", 4},
                    NumberCase{"+-1", 0}, NumberCase{"- 1", 0}, NumberCase{"\xA0" "1", 0},
                    NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", 0},
                    NumberCase{"4294967297", 0}, NumberCase{"-4294967295", 0},
                    NumberCase{"99999999999999999999999999", 0},
                    NumberCase{"-2147483648", INT32_MIN}, NumberCase{"-2147483649", 0}));

// Every text of up to three bytes of signs, white space, digits and a letter, then a
// digit, as the C runtime's strtol reads it.
TEST(SourceNumber, EveryShortTextAsTheCRuntimeReadsIt) {
    const char alphabet[] = "+- \t\v0x";
    for (int length = 0; length <= 3; ++length) {
        // There are 7 to the power of length texts for each length, 400 in all. Each n is written
        // in base 7, lowest digit first; for length 2, n = 10 gives "\t-" and then "7".
        for (int n = 0, count = static_cast<int>(std::pow(7, length)); n < count; ++n) {
            std::string text;
            for (int i = 0, rest = n; i < length; ++i, rest /= 7)
                text += alphabet[rest % 7];
            text += "7";
            // Every text here ends in a single digit, so strtol's long result always fits in 32
            // bits and can be compared directly.
            long crt = strtol(text.c_str(), nullptr, 10);
            EXPECT_EQ(logvalues::ParseSourceNumber(text.c_str()), crt) << "text '" << text << "'";
        }
    }
}

TEST(SourceNumber, NullTextIsNoSource) {
    // Null gives 0, the same as a text with no digits.
    EXPECT_EQ(logvalues::ParseSourceNumber(nullptr), 0);
}

}  // namespace
