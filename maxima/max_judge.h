// Max's judging: which of the values a reading finds may raise a maximum. Each value
// of sources 1 to 4 is held against the bar of its source's maximum (value_bar.h) in
// place in the reader's block, and only those the bar cannot turn away are offered
// to the fold (maxima_fold.h), which cuts and ranks them in full. The judge takes
// the runs a reading hands on (log_reader.h); the reader knows no bar.
#pragma once

#include <cstdint>

#include "maxima/maxima_fold.h"
#include "maxima/value_bar.h"
#include "reading/cpu_width.h"
#include "reading/field_finder.h"
#include "reading/log_reader.h"
#include "record/log_record.h"

namespace logvalues {

// A record whose values the quick test did not all turn away: its number among the
// records tested, and a bit for each value left to the full test (bit j: source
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
// four values of a record in one register.
using QuickTestFn = uint32_t (*)(const unsigned char* p, const finder::Offset* starts, uint32_t records,
                                 const ValueBar* bars, Undecided* out);

// The memory a judge works in: the records of a piece the quick test leaves. Nothing
// in it outlives a TakePiece; while a judge has it, no other may.
struct UndecidedList {
    Undecided records[finder::kStartListSize / kFieldCount + 1];
};

class MaxJudge final : public RunConsumer {
public:
    // The bars of the maxima as they stand; the fold over them. The quick test of
    // width runs, in undecided.
    MaxJudge(Maxima& maxima, UndecidedList& undecided, Width width);


    // Every value among the piece's runs. The complete records are put to the quick
    // test at once, against the bars as they stand: a maximum only rises, so a value
    // that an older bar turns away ranks no higher than the newer maximum either. The
    // values it leaves are judged in order against the bars of then.
    void TakePiece(const PieceRuns& piece) override;

    // A run that went on past a piece: judged, if it is a value, from the bytes the
    // reader stored of it.
    void TakeRun(int field, const unsigned char* stored, int length) override;

private:
    friend Width QuickTestWidth(const MaxJudge& judge);

    void JudgeAt(int source, const unsigned char* p, uint32_t at, const PieceRuns& piece);
    void Offer(int source, const unsigned char* field, int length);
    [[gnu::cold]] void Raised(int source, const unsigned char* field, int length);  // a few times a log

    Maxima& maxima_;
    UndecidedList& undecided_;
    MaximaFold fold_;
    ValueBar bars_[kValueSources];
    const QuickTestFn quickTest_;
};

// The width of the quick test judge runs. (Not a member: a test's call of a member of
// this class, built without run-time type information, would need its type's.)
Width QuickTestWidth(const MaxJudge& judge);

}  // namespace logvalues
