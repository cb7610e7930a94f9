// Max's quick test (max_judge.h) with AVX-512 on: the four values of two records in
// the eight 64-bit lanes of one register. Run only where the finder's width is
// AVX-512. Everything but the entry point has internal linkage, and no inline
// function of another header is called: the linker must never pick a copy built
// for AVX-512 where a CPU without it runs the floor's code.
#include "maxima/max_judge.h"

#if defined(__AVX512F__) && defined(__AVX512BW__)
#include <immintrin.h>

#include "record/log_record.h"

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
    uint32_t start[kValueSources];
};

LaneBars LaneBarsOf(const ValueBar* bars) {
    constexpr int kLanes = 2 * kValueSources;
    alignas(64) uint64_t atMask[kLanes], atByte[kLanes], beforeMask[kLanes], beforeByte[kLanes], leading[kLanes];
    LaneBars lanes;
    for (int i = 0; i < kLanes; ++i) {
        const ValueBar& bar = bars[i % kValueSources];
        atMask[i] = bar.atMask;
        atByte[i] = bar.atByte;
        beforeMask[i] = bar.beforeMask;
        beforeByte[i] = bar.beforeByte;
        leading[i] = bar.leading;
    }
    for (int j = 0; j < kValueSources; ++j)
        lanes.start[j] = bars[j].start;
    lanes.atMask = _mm512_load_si512(atMask);
    lanes.atByte = _mm512_load_si512(atByte);
    lanes.beforeMask = _mm512_load_si512(beforeMask);
    lanes.beforeByte = _mm512_load_si512(beforeByte);
    lanes.leading = _mm512_load_si512(leading);
    return lanes;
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

// A bit for each of the values of the records whose value fields start at p + first[0
// to 3] and p + second[0 to 3] that the quick test turns away: the first's in bits 0
// to 3, the second's in 4 to 7.
uint32_t TurnedAway(const unsigned char* p, const finder::Offset* first, const finder::Offset* second,
                    const LaneBars& bars) {
    __m256i low = TextsOf(p, first, bars), high = TextsOf(p, second, bars);
    __m512i text = {low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]};  // no intrinsic that warns
    const __m512i bigEndian = _mm512_set4_epi32(0x08090A0B, 0x0C0D0E0F, 0x00010203, 0x04050607);
    text = _mm512_shuffle_epi8(text, bigEndian);
    __mmask8 below = _mm512_cmplt_epu64_mask(text, bars.leading);
    __mmask8 sameShape = _mm512_mask_cmpeq_epi64_mask(below, _mm512_and_si512(text, bars.atMask), bars.atByte);
    __mmask8 fewer = _mm512_cmpeq_epi64_mask(_mm512_and_si512(text, bars.beforeMask), bars.beforeByte);
    return static_cast<uint32_t>(sameShape | fewer);
}

}  // namespace

namespace avx512 {

uint32_t QuickTestRecords(const unsigned char* p, const finder::Offset* starts, uint32_t records, const ValueBar* bars,
                          Undecided* out) {
    LaneBars lanes = LaneBarsOf(bars);
    uint32_t n = 0;
    for (uint32_t r = 0; r < records; r += 2) {
        const finder::Offset* first = starts + r * kFieldCount + kFirstValueField;
        const finder::Offset* second = r + 1 < records ? first + kFieldCount : first;  // the last alone: twice
        uint32_t left = ~TurnedAway(p, first, second, lanes);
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
