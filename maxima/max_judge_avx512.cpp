// Max's quick test (max_judge.h) with AVX-512 on: the four values of eight records,
// their bytes gathered, two records a register of eight 64-bit lanes. Run only where
// the finder's width is AVX-512. Everything but the entry point has internal linkage, and no inline
// function of another header is called: the linker must never pick a copy built
// for AVX-512 where a CPU without it runs the floor's code.
#include "maxima/max_judge.h"

#if defined(__AVX512F__) && defined(__AVX512BW__)
#include <immintrin.h>

#include "record/log_record.h"

// GCC 12's widening and gathering intrinsics start from a register they leave
// undefined, and warn of their own doing.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace logvalues {
namespace {

// The bars of sources 1 to 4, in lanes 0 to 3 and again in 4 to 7, as
// QuickTestTurnsAway (value_bar.h) reads them.
struct LaneBars {
    __m512i atMask;
    __m512i atByte;
    __m512i beforeMask;
    __m512i beforeByte;
    __m512i leading;
    __m512i answerStarts;  // where the answered text starts, of each value's source in 16-bit lanes
    uint32_t start[kValueSources];
};

LaneBars LaneBarsOf(const ValueBar* bars) {
    constexpr int kLanes = 2 * kValueSources;
    alignas(64) uint64_t atMask[kLanes], atByte[kLanes], beforeMask[kLanes], beforeByte[kLanes], leading[kLanes];
    alignas(64) uint16_t answerStarts[32];
    LaneBars lanes;
    for (int i = 0; i < kLanes; ++i) {
        const ValueBar& bar = bars[i % kValueSources];
        atMask[i] = bar.atMask;
        atByte[i] = bar.atByte;
        beforeMask[i] = bar.beforeMask;
        beforeByte[i] = bar.beforeByte;
        leading[i] = bar.leading;
    }
    for (int i = 0; i < 32; ++i)
        answerStarts[i] = bars[i % kValueSources].start;
    for (int j = 0; j < kValueSources; ++j)
        lanes.start[j] = bars[j].start;
    lanes.atMask = _mm512_load_si512(atMask);
    lanes.atByte = _mm512_load_si512(atByte);
    lanes.beforeMask = _mm512_load_si512(beforeMask);
    lanes.beforeByte = _mm512_load_si512(beforeByte);
    lanes.leading = _mm512_load_si512(leading);
    lanes.answerStarts = _mm512_load_si512(answerStarts);
    return lanes;
}

// The halves of v, as the intrinsics' casts give them but without their warning of
// lanes they leave undefined.
__m256i LowerHalf(__m512i v) {
    return __m256i{v[0], v[1], v[2], v[3]};
}
__m256i UpperHalf(__m512i v) {
    return __m256i{v[4], v[5], v[6], v[7]};
}

// A bit for each of eight values whose eight bytes from the answered text's start
// are in text's lanes, in the order the bars' lanes hold the sources, that the
// quick test turns away.
uint32_t TurnedAway(__m512i text, const LaneBars& bars) {
    const __m512i bigEndian = _mm512_set4_epi32(0x08090A0B, 0x0C0D0E0F, 0x00010203, 0x04050607);
    text = _mm512_shuffle_epi8(text, bigEndian);
    __mmask8 below = _mm512_cmplt_epu64_mask(text, bars.leading);
    __mmask8 sameShape = _mm512_mask_cmpeq_epi64_mask(below, _mm512_and_si512(text, bars.atMask), bars.atByte);
    __mmask8 fewer = _mm512_cmpeq_epi64_mask(_mm512_and_si512(text, bars.beforeMask), bars.beforeByte);
    return static_cast<uint32_t>(sameShape | fewer);
}

// The places in the start list of the value fields of eight records from the first
// listed: those of record k at 7 k + 3 to 7 k + 6, in lanes 4 k to 4 k + 3.
struct ValuePlaces {
    uint16_t lanes[32];
};
constexpr ValuePlaces MakeValuePlaces() {
    ValuePlaces places{};
    for (int i = 0; i < 32; ++i)
        places.lanes[i] = static_cast<uint16_t>(i / kValueSources * kFieldCount + kFirstValueField + i % kValueSources);
    return places;
}
constexpr ValuePlaces kValuePlaces = MakeValuePlaces();

// A bit for each value of the eight records whose fields are listed from starts on
// (bit 4 k + j: record k, source j + 1) that the quick test turns away. The 56 starts
// are loaded as 64, which the list has room for; the bytes are gathered.
uint32_t EightTurnedAway(const unsigned char* p, const finder::Offset* starts, const LaneBars& bars) {
    __m512i firstHalf = _mm512_loadu_si512(starts), secondHalf = _mm512_loadu_si512(starts + 32);
    __m512i values = _mm512_permutex2var_epi16(firstHalf, _mm512_load_si512(kValuePlaces.lanes), secondHalf);
    values = _mm512_add_epi16(values, bars.answerStarts);
    __m512i low = _mm512_cvtepu16_epi32(LowerHalf(values)), high = _mm512_cvtepu16_epi32(UpperHalf(values));
    uint32_t away = TurnedAway(_mm512_i32gather_epi64(LowerHalf(low), p, 1), bars);
    away |= TurnedAway(_mm512_i32gather_epi64(UpperHalf(low), p, 1), bars) << 8;
    away |= TurnedAway(_mm512_i32gather_epi64(LowerHalf(high), p, 1), bars) << 16;
    away |= TurnedAway(_mm512_i32gather_epi64(UpperHalf(high), p, 1), bars) << 24;
    return away;
}

// Writes the entries of the eight records from record first whose bits in left are
// not all 0 (bits 4 k to 4 k + 3, record k) to out in order, and eight entries in
// all; returns how many. Without a branch on which records are left.
uint32_t ListLeft(uint32_t left, uint32_t first, Undecided* out) {
    const __m256i nibbleShifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i records = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i sources = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(left)), nibbleShifts),
                                       _mm256_set1_epi32(0xF));
    __m256i entries = _mm256_or_si256(
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first)), records), 4), sources);
    __mmask8 kept = _mm256_test_epi32_mask(sources, sources);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_maskz_compress_epi32(kept, entries));
    return static_cast<uint32_t>(__builtin_popcount(kept));
}

__m128i LoadTwo(const unsigned char* low, const unsigned char* high) {
    __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lanes), reinterpret_cast<const double*>(high)));
}

// The eight bytes of each value of a record, from where its answered text starts.
__m256i TextsOf(const unsigned char* p, const finder::Offset* values, const LaneBars& bars) {
    __m128i low = LoadTwo(p + values[0] + bars.start[0], p + values[1] + bars.start[1]);
    __m128i high = LoadTwo(p + values[2] + bars.start[2], p + values[3] + bars.start[3]);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The same for two records whose value fields start at p + first[0 to 3] and p +
// second[0 to 3]: the first's in bits 0 to 3, the second's in 4 to 7.
uint32_t TwoTurnedAway(const unsigned char* p, const finder::Offset* first, const finder::Offset* second,
                       const LaneBars& bars) {
    __m256i low = TextsOf(p, first, bars), high = TextsOf(p, second, bars);
    return TurnedAway(__m512i{low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]}, bars);
}

}  // namespace

namespace avx512 {

uint32_t QuickTestRecords(const unsigned char* p, const finder::Offset* starts, uint32_t records, const ValueBar* bars,
                          Undecided* out) {
    LaneBars lanes = LaneBarsOf(bars);
    uint32_t n = 0;
    uint32_t r = 0;
    for (; r + 8 <= records; r += 8)
        n += ListLeft(~EightTurnedAway(p, starts + r * kFieldCount, lanes), r, out + n);
    for (; r < records; r += 2) {  // the last few, two at a time
        const finder::Offset* first = starts + r * kFieldCount + kFirstValueField;
        const finder::Offset* second = r + 1 < records ? first + kFieldCount : first;  // the last alone: twice
        uint32_t left = ~TwoTurnedAway(p, first, second, lanes);
        out[n] = {(r << 4) + (left & 0xF)};  // kept only where its sources are not 0
        n += (left & 0xF) != 0;
        out[n] = {((r + 1) << 4) + (left >> 4 & 0xF)};
        n += (left >> 4 & 0xF) != 0 && r + 1 < records;
    }
    return n;
}

}  // namespace avx512
}  // namespace logvalues
#endif
