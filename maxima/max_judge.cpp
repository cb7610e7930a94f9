#include "maxima/max_judge.h"

#include <cstring>

#include "reading/bit_scan.h"
#include "reading/pass_scratch.h"
#include "record/source_field.h"

namespace logvalues {

#if QX_HAS_AVX2_PATH
namespace avx2 {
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
            left |= static_cast<uint32_t>(!QuickTurnsAway(bars[j], p + values[j])) << j;
        out[n] = {(r << 4) + left};  // kept only where left is not 0
        n += left != 0;
    }
    return n;
}

// The judge's lists, in the pass's scratch (pass_scratch.h).
JudgeLists& g_lists = g_passScratch.judgeLists;

QuickTestFn QuickTestFor(finder::Width width) {
#if QX_HAS_AVX2_PATH
    if (width == finder::Width::kAvx2)
        return avx2::QuickTestRecords;
#endif
    (void)width;
    return QuickTestEachValue;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The byte of a field as read (length bytes of it) that follows the digits leading
// the answered text of its cut, or 0 when that byte is a digit or was not read.
unsigned char ByteAfterDigits(const unsigned char* field, int length, const char* cut, int source) {
    int cutLength = static_cast<int>(strnlen(cut, kFieldSize - 1));
    int at = AnswerStartOf(source);
    while (at < cutLength && IsDigit(static_cast<unsigned char>(cut[at])))
        ++at;
    return at < length && !IsDigit(field[at]) ? field[at] : 0;
}

}  // namespace

MaxJudge::MaxJudge(Maxima& maxima)
    : maxima_(maxima),
      fold_(maxima),
      quickTest_(QuickTestFor(finder::ForThisCpu().width)) {
    for (int source = 1; source <= kValueSources; ++source)
        MakeBar(source);
}

finder::Offset* MaxJudge::StartList() {
    return g_lists.starts;
}

void MaxJudge::MakeBar(int source) {
    bars_[source - 1] = BarOf(fold_.Maximum(source), maxima_.after[source - 1], source);
}

inline void MaxJudge::Offer(int source, const unsigned char* field, int length) {
    if (fold_.Offer(source, field, length))
        Raised(source, field, length);
}

// The maximum of source rose to the field's value: its bar, for the byte after its digits there.
void MaxJudge::Raised(int source, const unsigned char* field, int length) {
    maxima_.after[source - 1] = ByteAfterDigits(field, length, fold_.Maximum(source), source);
    MakeBar(source);
}

void MaxJudge::JudgeStored(int source, const unsigned char* stored, int length) {
    Offer(source, stored, length);
}

// The value of source at offset at of the piece, whose run ends in the piece: the
// bar's tests in place where their bytes are in the piece, the fold where they fail.
void MaxJudge::JudgeAt(int source, const unsigned char* p, uint32_t at, uint32_t readable,
                       const finder::PieceIndex& index) {
    const ValueBar& bar = bars_[source - 1];
    const unsigned char* field = p + at;
    if (at + kBarLookAhead <= readable && (QuickTurnsAway(bar, field) || TurnsAway(bar, field)))
        return;
    uint32_t end = bits::NextBit(index.ends, at, index.size);
    Offer(source, field, static_cast<int>(StoredLength(end - at)));
}

void MaxJudge::JudgePiece(const PieceRuns& piece) {
    const unsigned char* p = piece.bytes;
    uint32_t readable = piece.readable;
    const finder::PieceIndex& index = *piece.index;
    const finder::Offset* starts = g_lists.starts;
    uint32_t k = 0;
    int f = piece.firstField;
    for (; k < piece.count && f != 0; ++k, f = NextField(f)) {  // a record begun before
        if (f >= kFirstValueField)
            JudgeAt(f - kFirstValueField + 1, p, starts[k], readable, index);
    }
    uint32_t records = (piece.count - k) / kFieldCount;
    while (records > 0 && starts[k + records * kFieldCount - 1] + uint32_t{kBarLookAhead} > readable)
        --records;  // the bytes the test reads are not all there
    const finder::Offset* tested = starts + k;
    uint32_t undecided = quickTest_(p, tested, records, bars_, g_lists.undecided);
    for (uint32_t i = 0; i < undecided; ++i) {
        const Undecided& u = g_lists.undecided[i];
        const finder::Offset* values = tested + u.Record() * kFieldCount + kFirstValueField;
        for (int j = 0; j < kValueSources; ++j) {
            if (u.Sources() >> j & 1)
                JudgeAt(j + 1, p, values[j], readable, index);
        }
    }
    k += records * kFieldCount;
    for (; k < piece.count; ++k, f = NextField(f)) {  // the rest, to a record that goes on after the piece
        if (f >= kFirstValueField)
            JudgeAt(f - kFirstValueField + 1, p, starts[k], readable, index);
    }
}

}  // namespace logvalues
