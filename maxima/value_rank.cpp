/*
 * Builds rank keys and orders them. A key records the cut field and, when its answered text parses
 * as a decimal number, its sign and its integer and fraction digits, with leading and trailing
 * zeros dropped. RanksAbove puts numbers above non-numbers. It compares numbers by sign, digit
 * count and digits, and non-numbers by their bytes.
 */
#include "maxima/value_rank.h"

#include <cstring>

namespace logvalues {
namespace {

int CountDigits(const char* p, const char* end) {
    int n = 0;
    while (p + n < end && p[n] >= '0' && p[n] <= '9')
        ++n;
    return n;
}

// Fills the number part of key from text when all of it is a decimal number.
bool ParseDecimal(const char* p, const char* end, RankKey& key) {
    bool minus = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    int digits = CountDigits(p, end);
    if (digits == 0)
        return false;
    key.integer = p;
    key.integerLength = digits;
    // Dropping leading zeros lets the digit count decide magnitude: "007" keeps "7", and "000"
    // keeps nothing.
    while (key.integerLength > 0 && *key.integer == '0') {
        ++key.integer;
        --key.integerLength;
    }
    p += digits;
    key.fraction = p;
    key.fractionLength = 0;
    if (p < end && (*p == '.' || *p == ',')) {
        ++p;
        digits = CountDigits(p, end);
        // A separator needs digits after it, so "5." is no number.
        if (digits == 0)
            return false;
        key.fraction = p;
        key.fractionLength = digits;
        // Trailing zeros are dropped so that "2.50" and "2.5" get the same fraction "5".
        while (key.fractionLength > 0 && key.fraction[key.fractionLength - 1] == '0')
            --key.fractionLength;
        p += digits;
    }
    key.negative = minus && (key.integerLength > 0 || key.fractionLength > 0);  // -0 is 0
    // The whole answered text must be consumed, so "12a" is no number even though its digits
    // parsed.
    return p == end;
}

int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// -1, 0 or 1 as |a| is below, equal to or above |b|.
int CompareMagnitude(const RankKey& a, const RankKey& b) {
    if (a.integerLength != b.integerLength)
        return a.integerLength < b.integerLength ? -1 : 1;
    int c = memcmp(a.integer, b.integer, a.integerLength);
    if (c != 0)
        return Sign(c);
    // With equal integers, "0.5" against "0.55" match on the common "5", and then the longer
    // fraction wins.
    int common = a.fractionLength < b.fractionLength ? a.fractionLength : b.fractionLength;
    c = memcmp(a.fraction, b.fraction, common);
    if (c != 0)
        return Sign(c);
    if (a.fractionLength != b.fractionLength)  // the longer one has a non-zero digit more
        return a.fractionLength < b.fractionLength ? -1 : 1;
    return 0;
}

int CompareNumbers(const RankKey& a, const RankKey& b) {
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    int c = CompareMagnitude(a, b);
    // When both are negative the magnitude order reverses: -3 against -5 gives -1, negated to 1,
    // so -3 ranks above.
    return a.negative ? -c : c;
}

// Unsigned byte order; with no differing byte, the longer text is greater.
int CompareBytes(const RankKey& a, const RankKey& b) {
    int common = a.length < b.length ? a.length : b.length;
    int c = memcmp(a.text, b.text, common);  // memcmp compares as unsigned char
    if (c != 0)
        return Sign(c);
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

}  // namespace

RankKey MakeRankKey(const char* cutField, int length, int source) {
    RankKey key{};
    key.text = cutField;
    key.length = length;
    // For an empty field, answered stays at cutField and never past the end, and ParseDecimal then
    // finds no digits.
    const char* answered = source == 1 || length == 0 ? cutField : cutField + 1;
    key.number = ParseDecimal(answered, cutField + length, key);
    return key;
}

bool RanksAbove(const RankKey& candidate, const RankKey& stored) {
    if (candidate.number != stored.number)
        return candidate.number;
    if (candidate.number)
        return CompareNumbers(candidate, stored) > 0;
    return CompareBytes(candidate, stored) > 0;
}

}  // namespace logvalues
