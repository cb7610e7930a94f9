/*
 * Keeps, per source, the maximum's text in the caller's Maxima and a rank key that points into it.
 * The constructor parses each stored text once. Offer cuts a field and ranks it against that key.
 * When the field ranks higher, Offer copies it over the stored text and moves the key onto that
 * copy, so the key never points into Offer's local buffer.
 */
#include "maxima/maxima_fold.h"

#include <cstring>

#include "record/source_field.h"

namespace logvalues {
namespace {

// The key of a text copied from from to to, pointing into the copy.
RankKey MovedTo(RankKey key, const char* from, const char* to) {
    auto moved = [&](const char* p) { return p ? to + (p - from) : p; };  // a word's may be null
    key.text = to;
    key.integer = moved(key.integer);
    key.fraction = moved(key.fraction);
    return key;
}

}  // namespace

MaximaFold::MaximaFold(Maxima& maxima) : maxima_(maxima) {
    for (int source = 1; source <= kValueSources; ++source) {
        const char* maximum = maxima_.texts[source - 1];
        // strnlen stops at kFieldSize - 1, so a stored text with no NUL inside the field still
        // gets a bounded length.
        keys_[source - 1] = MakeRankKey(maximum, static_cast<int>(strnlen(maximum, kFieldSize - 1)), source);
    }
}

bool MaximaFold::Offer(int source, const unsigned char* field, int length) {
    const char* text = reinterpret_cast<const char*>(field);
    int stored = static_cast<int>(strnlen(text, static_cast<size_t>(length < kFieldSize - 1 ? length : kFieldSize - 1)));
    int n = CutLength(stored, CutCountOf(source));
    RankKey& maximum = keys_[source - 1];
    if (n == maximum.length && memcmp(text, maximum.text, static_cast<size_t>(n)) == 0)
        return false;  // the same text: not above
    char cut[kFieldSize];
    memcpy(cut, text, static_cast<size_t>(n));
    cut[n] = '\0';
    RankKey candidate = MakeRankKey(cut, n, source);
    if (!RanksAbove(candidate, maximum))
        return false;
    char* kept = maxima_.texts[source - 1];
    memcpy(kept, cut, static_cast<size_t>(n) + 1);
    // The candidate points into cut, which is gone once this call returns.
    maximum = MovedTo(candidate, cut, kept);
    return true;
}

}  // namespace logvalues
