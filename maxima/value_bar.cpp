#include "maxima/value_bar.h"

#include "record/source_field.h"

namespace logvalues {

ValueBar BarOf(const RankKey& maximum, unsigned char byteAfterDigits, int source) {
    ValueBar bar{};
    bar.atByte = bar.beforeByte = 1;  // no quick test
    int start = AnswerStartOf(source);
    int digits = maximum.integerLength;
    // A bar needs M's digits to lead its answered text (no sign, no leading zero), and
    // the byte after them within the bytes the full test reads from the field's start.
    if (!maximum.number || maximum.negative || digits == 0 || maximum.integer != maximum.text + start ||
        start + digits > kFullTestDigits)
        return bar;
    bar.active = true;
    bar.start = static_cast<uint8_t>(start);
    bar.digits = static_cast<uint8_t>(digits);
    bar.byteAfterDigits = byteAfterDigits;
    for (int i = 0; i < kQuickTestBytes; ++i) {
        unsigned char byte = start + i < maximum.length ? static_cast<unsigned char>(maximum.text[start + i]) : 0;
        bar.leading = (bar.leading << 8) | byte;
    }
    // The byte at W must be among the quick test's: byte i of the big-endian eight
    // is the lowest moved up by 8 (7 - i).
    if (digits <= kQuickTestDigits) {
        int atShift = 8 * (kQuickTestDigits - digits), beforeShift = atShift + 8;
        bar.atMask = uint64_t{0xFF} << atShift;
        bar.atByte = uint64_t{byteAfterDigits} << atShift;
        bar.beforeMask = uint64_t{0xFF} << beforeShift;
        bar.beforeByte = uint64_t{byteAfterDigits} << beforeShift;
    }
    return bar;
}

unsigned char ByteAfterDigits(const RankKey& key, const unsigned char* field, int length) {
    if (!key.number)
        return 0;
    int at = static_cast<int>(key.integer - key.text) + key.integerLength;
    return at < length && (field[at] < '0' || field[at] > '9') ? field[at] : 0;
}

}  // namespace logvalues
