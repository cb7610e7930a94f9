#include "maxima/value_bar.h"

#include "record/source_field.h"

namespace logvalues {

ValueBar BarOf(const RankKey& maximum, unsigned char byteAfterDigits, int source) {
    ValueBar bar{};
    int start = AnswerStartOf(source);
    int digits = maximum.integerLength;
    // A bar needs M's digits to lead its answered text (no sign, no leading zero), and
    // the byte after them within the sixteen the full test reads from there.
    if (!maximum.number || maximum.negative || digits == 0 || maximum.integer != maximum.text + start ||
        start + digits >= 16)
        return bar;
    bar.active = true;
    bar.start = static_cast<uint8_t>(start);
    bar.digits = static_cast<uint8_t>(digits);
    bar.byteAfterDigits = byteAfterDigits;
    for (int i = 0; i < 8; ++i) {
        unsigned char byte = start + i < maximum.length ? static_cast<unsigned char>(maximum.text[start + i]) : 0;
        bar.leading = (bar.leading << 8) | byte;
    }
    // The quick test reads eight bytes: the byte at W must be among them.
    if (digits <= 7) {
        bar.quickTestable = true;
        bar.atShift = static_cast<uint8_t>(56 - 8 * digits);
        bar.beforeShift = static_cast<uint8_t>(64 - 8 * digits);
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
