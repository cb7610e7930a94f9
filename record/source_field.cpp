/*
 * Turns a record's value field into the text a value function answers. CutSourceField copies the
 * source's field and drops its fixed count of trailing characters. AnsweredText then skips the
 * first character for sources 2 to 4.
 */
#include "record/source_field.h"

#include <cstring>

namespace logvalues {

void CutField(char* field, int k) {
    int length = static_cast<int>(strnlen(field, kFieldSize - 1));
    field[CutLength(length, k)] = '\0';
}

void CutSourceField(const LogRecord& record, int source, char (&out)[kFieldSize]) {
    memcpy(out, record.fields[kFirstValueField + source - 1], kFieldSize);
    // The last byte is set to NUL so that the strnlen in CutField always finds an end inside out.
    out[kFieldSize - 1] = '\0';
    CutField(out, CutCountOf(source));
}

const char* AnsweredText(const char* cutField, int source) {
    // An empty cut field is returned as it is, so the pointer never steps past its NUL. For
    // example, "#1300" of source 2 is cut to "#13" and answers "13".
    if (AnswerStartOf(source) == 0 || cutField[0] == '\0')
        return cutField;
    return cutField + 1;
}

}  // namespace logvalues
