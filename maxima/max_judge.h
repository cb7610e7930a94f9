// Max's judging: which of the values the reader finds may raise a maximum. Each
// value of sources 1 to 4 is held against the bar of its source's maximum
// (value_bar.h) in place in the reader's block, and only those the bar cannot turn
// away are offered to the fold (maxima_fold.h), which cuts and ranks them in full.
// The reader hands the judge each piece's runs once, and knows no bar.
#pragma once

#include <cstdint>

#include "maxima/maxima_fold.h"
#include "maxima/value_bar.h"
#include "reading/field_finder.h"
#include "record/log_record.h"

namespace logvalues {

// A record whose values the quick test did not all turn away: its number among the
// records tested, and a bit for each value left to the whole test (bit j: source
// j + 1), in one word so that the test writes an entry with one store.
struct Undecided {
    uint32_t packed;  // record << 4 | sources
    uint32_t Record() const { return packed >> 4; }
    uint32_t Sources() const { return packed & 0xF; }
};

// The quick test over the four values of many records: the records whose seven
// fields start at p + starts[7 r] to p + starts[7 r + 6], r below records, each
// value field with kBarLookAhead bytes readable, against the bars of sources 1 to 4.
// Every record with a value the test does not turn away goes to out; returns how
// many went. Portable code tests a value at a time; the build with AVX2 on, the
// four values of a record in one register, where the finder's width is AVX2.
using QuickTestFn = uint32_t (*)(const unsigned char* p, const finder::Offset* starts, uint32_t records,
                                 const ValueBar* bars, Undecided* out);

// What a judge lists of a piece: the starts of its fields (the finder writes them)
// and the records its quick test leaves undecided. Held in the pass's scratch
// (pass_scratch.h).
struct JudgeLists {
    finder::Offset starts[finder::kStartListSize];
    Undecided undecided[finder::kStartListSize / kFieldCount + 1];
};

// The runs of a piece that start in it and end in it, as the reader hands them over.
struct PieceRuns {
    const unsigned char* bytes;         // the piece's first byte
    const finder::PieceIndex* index;    // where its runs end
    uint32_t count;                     // the first count runs of the start list
    int firstField;                     // the field index (0 to 6) of the first of them
    uint32_t readable;                  // bytes from bytes on that may be read
};

class MaxJudge {
public:
    // The bars of the maxima as they stand; the fold over them.
    explicit MaxJudge(Maxima& maxima);

    // Where the finder is to list the field starts of each piece.
    finder::Offset* StartList();

    // Every value among the piece's runs. The whole records are put to the quick test
    // at once, against the bars as they stand: a maximum only rises, so a value that
    // an older bar turns away ranks no higher than the newer maximum either. The
    // values it leaves are judged in order against the bars of then.
    void JudgePiece(const PieceRuns& piece);

    // A value of source n whose run went on past a piece: the bytes the reader
    // stored of it (at most 19), once it has ended.
    void JudgeStored(int source, const unsigned char* stored, int length);

private:
    void JudgeAt(int source, const unsigned char* p, uint32_t at, uint32_t readable, const finder::PieceIndex& index);
    void Offer(int source, const unsigned char* field, int length);
    [[gnu::cold]] void Raised(int source, const unsigned char* field, int length);  // a few times a log
    void MakeBar(int source);

    Maxima& maxima_;
    MaximaFold fold_;
    ValueBar bars_[kValueSources];
    QuickTestFn quickTest_;
};

}  // namespace logvalues
