// From a record's field to the text a value function answers: the fixed characters
// cut from each source's field, and the answered part of it.
#pragma once

#include "record/log_record.h"

namespace logvalues {

// The length of a field of length characters cut by k: its last k characters
// dropped; a field shorter than k stays as it is.
inline int CutLength(int length, int k) {
    return length >= k ? length - k : length;
}

// Drops the last k characters of field, by CutLength.
void CutField(char* field, int k);

// Characters cut from the end of the field of source n (1 to 4).
inline int CutCountOf(int source) {
    static constexpr int counts[kValueSources] = {2, 2, 4, 4};
    return counts[source - 1];
}

// Where the answered text starts in the cut field of source n: source 1 answers
// the whole of it, sources 2 to 4 from its second character.
inline int AnswerStartOf(int source) {
    return source == 1 ? 0 : 1;
}

// Copies the field of source n (1 to 4) cut by its rule into out.
void CutSourceField(const LogRecord& record, int source, char (&out)[kFieldSize]);

// The answered text of source n from its cut field (empty when it is too short).
const char* AnsweredText(const char* cutField, int source);

}  // namespace logvalues
