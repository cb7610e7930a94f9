// The one total order of Max's values: numbers by value, above every other text.
#pragma once

namespace logvalues {

// A cut field ready for ranking. Values whose answered text (source 1: the cut
// field; sources 2 to 4: the cut field from its second character) is a decimal
// number ([+-]digits, optionally '.' or ',' and digits) rank above every other text
// and among themselves by exact value; other texts rank by unsigned byte order of
// the whole cut field, a longer text above its own beginning. Points into the text.
//
// The bar (value_bar.h), which turns most values away before they are ranked, rests
// on this grammar: that at most one sign, '+' or '-', comes before a number's
// integer digits, and a '-' makes it no higher than zero; that its integer digits
// come first and are all there is before '.' or ',', leading zeros adding nothing
// to its value; that '.' and ',' are its only separators and rank alike; that a
// number ranks above every text that is not one; and that no other form (an
// exponent, a leading point) makes a text a number. Whoever changes the grammar
// changes the bar's tests there (QuickTestTurnsAway, FullTestTurnsAway, BarOf) to
// match; the reader knows nothing of it.
struct RankKey {
    const char* text;  // the whole cut field
    int length;
    bool number;
    bool negative;       // a number below zero
    const char* integer;   // integer digits without leading zeros
    int integerLength;
    const char* fraction;  // fraction digits without trailing zeros
    int fractionLength;
};

// The key of a cut field of length bytes (no NUL needed) of source 1 to 4.
RankKey MakeRankKey(const char* cutField, int length, int source);

// Whether candidate ranks strictly above stored.
bool RanksAbove(const RankKey& candidate, const RankKey& stored);

}  // namespace logvalues
