// Folding values into the maxima of Max, by the one total order of value_rank.h.
#pragma once

#include "maxima/value_rank.h"
#include "record/log_record.h"

namespace logvalues {

// What Max keeps between passes: the highest value of each of sources 1 to 4, as
// its cut field, kept by the fold; and for each, the byte that followed its integer
// digits in the field it was read from, when that was no digit, kept by Max's judge
// for the maximum's bar (b in value_bar.h; 0 when unknown, which is as safe).
struct Maxima {
    char texts[kValueSources][kFieldSize];
    unsigned char byteAfterDigits[kValueSources];
};

// Keeps, for the length of a pass, the rank key of each maximum, so that a value is
// ranked against a key made once, and a maximum that rises is parsed once.
class MaximaFold {
public:
    explicit MaximaFold(Maxima& maxima);

    // A field of source n (1 to 4): the first bytes of its run at field, length of
    // them stored (at most 19; a NUL ends it sooner). Cut, it replaces the maximum
    // when it ranks strictly higher; returns whether it did.
    bool Offer(int source, const unsigned char* field, int length);

    // The key of the maximum of source n.
    const RankKey& Key(int source) const { return keys_[source - 1]; }

private:
    Maxima& maxima_;
    RankKey keys_[kValueSources];
};

}  // namespace logvalues
