/*
 * Reads a source number the way atoi does, but turns any out-of-range value into 0 instead of
 * wrapping it, then keeps only numbers from 1 to count.
 */
#include "values/source_number.h"

namespace logvalues {
namespace {

bool IsAtoiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t ParseSourceNumber(const char* text) {
    if (!text)
        return 0;
    const char* p = text;
    while (IsAtoiSpace(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    constexpr int64_t kLimit = int64_t{1} << 31;  // one past INT32_MAX
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stopping just past 2^31 keeps value from overflowing; exactly 2^31 still passes, so
        // "-2147483648" parses while "2147483648" becomes 0 below.
        if (value > kLimit)
            return 0;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return value < kLimit ? static_cast<int32_t>(value) : 0;
}

int32_t SourceInRange(const char* text, uint32_t count) {
    int32_t n = ParseSourceNumber(text);
    // The n >= 1 check comes first, so a negative n never reaches the unsigned cast.
    return n >= 1 && static_cast<uint32_t>(n) <= count ? n : 0;
}

}  // namespace logvalues
