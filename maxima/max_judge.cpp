#include "maxima/max_judge.h"

#include "reading/bit_scan.h"

namespace logvalues {

#if QX_HAS_AVX2_PATH
namespace avx2 {
uint32_t QuickTestRecords(const unsigned char* p, const finder::Offset* starts, uint32_t records, const ValueBar* bars,
                          Undecided* out);
}
#endif
#if QX_HAS_AVX512_PATH
namespace avx512 {
uint32_t QuickTestRecords(const unsigned char* p, const finder::Offset* starts, uint32_t records, const ValueBar* bars,
                          Undecided* out);
}
#endif

namespace {

uint32_t QuickTestEachValue(const unsigned char* p, const finder::Offset* starts, uint32_t records,
                            const ValueBar* bars, Undecided* out) {
    uint32_t n = 0;
    for (uint32_t r = 0; r < records; ++r) {
        const finder::Offset* values = starts + r * kFieldCount + kFirstValueField;
        uint32_t left = 0;
        for (int j = 0; j < kValueSources; ++j)
            left |= static_cast<uint32_t>(!QuickTestTurnsAway(bars[j], p + values[j])) << j;
        out[n] = {(r << 4) + left};  // kept only where left is not 0
        n += left != 0;
    }
    return n;
}

QuickTestFn QuickTestOf(Width width) {
#if QX_HAS_AVX512_PATH
    if (width == Width::kAvx512)
        return avx512::QuickTestRecords;
#endif
#if QX_HAS_AVX2_PATH
    if (width == Width::kAvx2)
        return avx2::QuickTestRecords;
#endif
    (void)width;
    return QuickTestEachValue;
}

}  // namespace

MaxJudge::MaxJudge(Maxima& maxima, UndecidedList& undecided, Width width)
    : maxima_(maxima), undecided_(undecided), fold_(maxima), quickTest_(QuickTestOf(width)) {
    for (int source = 1; source <= kValueSources; ++source)
        bars_[source - 1] = BarOf(fold_.Key(source), maxima_.byteAfterDigits[source - 1], source);
}

Width QuickTestWidth(const MaxJudge& judge) {
    if (judge.quickTest_ == QuickTestEachValue)
        return Width::kSse2;
    return judge.quickTest_ == QuickTestOf(Width::kAvx512) ? Width::kAvx512 : Width::kAvx2;
}

inline void MaxJudge::Offer(int source, const unsigned char* field, int length) {
    if (fold_.Offer(source, field, length))
        Raised(source, field, length);
}

// The maximum of source rose to the field's value: its bar, from the fold's key of it.
void MaxJudge::Raised(int source, const unsigned char* field, int length) {
    const RankKey& key = fold_.Key(source);
    maxima_.byteAfterDigits[source - 1] = ByteAfterDigits(key, field, length);
    bars_[source - 1] = BarOf(key, maxima_.byteAfterDigits[source - 1], source);
}

void MaxJudge::TakeRun(int field, const unsigned char* stored, int length) {
    if (field >= kFirstValueField)
        Offer(SourceOfField(field), stored, length);
}

// The value of source at offset at of the piece, whose run ends in the piece: the
// bar's tests in place where their bytes are in the piece, the fold where they fail.
void MaxJudge::JudgeAt(int source, const unsigned char* p, uint32_t at, const PieceRuns& piece) {
    const ValueBar& bar = bars_[source - 1];
    const unsigned char* field = p + at;
    if (at + kBarLookAhead <= piece.readable && (QuickTestTurnsAway(bar, field) || FullTestTurnsAway(bar, field)))
        return;
    uint32_t end = bits::NextBit(piece.index->endBits, at, piece.index->size);
    Offer(source, field, static_cast<int>(StoredLength(end - at)));
}

void MaxJudge::TakePiece(const PieceRuns& piece) {
    const unsigned char* p = piece.bytes;
    const finder::Offset* starts = piece.startOffsets;
    uint32_t k = 0;
    int f = piece.firstField;
    for (; k < piece.count && f != 0; ++k, f = NextField(f)) {  // a record begun before
        if (f >= kFirstValueField)
            JudgeAt(SourceOfField(f), p, starts[k], piece);
    }
    uint32_t records = (piece.count - k) / kFieldCount;
    while (records > 0 && starts[k + records * kFieldCount - 1] + uint32_t{kBarLookAhead} > piece.readable)
        --records;  // the bytes the test reads are not all there
    const finder::Offset* tested = starts + k;
    uint32_t undecided = quickTest_(p, tested, records, bars_, undecided_.records);
    for (uint32_t i = 0; i < undecided; ++i) {
        const Undecided& u = undecided_.records[i];
        const finder::Offset* values = tested + u.Record() * kFieldCount + kFirstValueField;
        for (int j = 0; j < kValueSources; ++j) {
            if (u.Sources() >> j & 1)
                JudgeAt(j + 1, p, values[j], piece);
        }
    }
    k += records * kFieldCount;
    for (; k < piece.count; ++k, f = NextField(f)) {  // the rest, to a record that goes on after the piece
        if (f >= kFirstValueField)
            JudgeAt(SourceOfField(f), p, starts[k], piece);
    }
}

}  // namespace logvalues
