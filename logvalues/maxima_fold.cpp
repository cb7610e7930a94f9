/*
 * Keeps, for each value source, the maximum text in the shared Maxima and a rank key built from
 * it. Offer trims a candidate to a bounded, cut text, compares it with that key, and on a rise
 * overwrites the stored text and rebuilds the key.
 */
#include "logvalues/maxima_fold.h"

#include <cstring>

#include "logvalues/source_field.h"

namespace logvalues {

// Every source gets its key here, so Offer always has one to compare against.
MaximaFold::MaximaFold(Maxima& maxima) : maxima_(maxima) {
    for (int source = 1; source <= kValueSources; ++source)
        KeyOf(source);
}

void MaximaFold::KeyOf(int source) {
    const char* maximum = maxima_.texts[source - 1];
    keys_[source - 1] = MakeRankKey(maximum, static_cast<int>(strnlen(maximum, kFieldSize - 1)), source);
}

bool MaximaFold::Offer(int source, const unsigned char* field, int length) {
    char cut[kFieldSize];
    int n = length < kFieldSize - 1 ? length : kFieldSize - 1;
    memcpy(cut, field, static_cast<size_t>(n));
    cut[n] = '\0';
    CutField(cut, CutCountOf(source));
    n = static_cast<int>(strnlen(cut, kFieldSize - 1));
    const RankKey& stored = keys_[source - 1];
    if (n == stored.length && memcmp(cut, stored.text, static_cast<size_t>(n)) == 0)
        return false;  // the same text: not above
    if (!RanksAbove(MakeRankKey(cut, n, source), stored))
        return false;
    // Copies n + 1 bytes so the terminator goes too; KeyOf then rebuilds the key from the new
    // text.
    memcpy(maxima_.texts[source - 1], cut, static_cast<size_t>(n) + 1);
    KeyOf(source);
    return true;
}

}  // namespace logvalues
