#include "maxima/maxima_fold.h"

#include <cstring>

#include "record/source_field.h"

namespace logvalues {

MaximaFold::MaximaFold(Maxima& maxima) : maxima_(maxima) {
    for (int source = 1; source <= kValueSources; ++source)
        KeyOf(source);
}

void MaximaFold::KeyOf(int source) {
    const char* maximum = maxima_.texts[source - 1];
    keys_[source - 1] = MakeRankKey(maximum, static_cast<int>(strnlen(maximum, kFieldSize - 1)), source);
}

bool MaximaFold::Offer(int source, const unsigned char* field, int length) {
    const char* text = reinterpret_cast<const char*>(field);
    int stored = static_cast<int>(strnlen(text, static_cast<size_t>(length < kFieldSize - 1 ? length : kFieldSize - 1)));
    int n = CutLength(stored, CutCountOf(source));
    const RankKey& maximum = keys_[source - 1];
    if (n == maximum.length && memcmp(text, maximum.text, static_cast<size_t>(n)) == 0)
        return false;  // the same text: not above
    char cut[kFieldSize];
    memcpy(cut, text, static_cast<size_t>(n));
    cut[n] = '\0';
    if (!RanksAbove(MakeRankKey(cut, n, source), maximum))
        return false;
    memcpy(maxima_.texts[source - 1], cut, static_cast<size_t>(n) + 1);
    KeyOf(source);
    return true;
}

}  // namespace logvalues
