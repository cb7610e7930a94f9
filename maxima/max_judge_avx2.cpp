// Max's quick test (max_judge.h) with AVX2 on: the four values of a record in the
// four 64-bit lanes of one register. Run only where the finder's width is AVX2.
// Everything but the entry point has internal linkage, and no inline function of
// another header is called: the linker must never pick a copy built for AVX2
// where a CPU without it runs the floor's code.
#include "maxima/max_judge.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "record/log_record.h"

namespace logvalues {
namespace {

// The bars of sources 1 to 4, one lane each, as QuickTestTurnsAway (value_bar.h) reads
// them.
struct LaneBars {
    __m256i atMask;
    __m256i atByte;
    __m256i beforeMask;
    __m256i beforeByte;
    __m256i leading;  // the sign bit flipped
    uint32_t start[kValueSources];
};

LaneBars LaneBarsOf(const ValueBar* bars) {
    alignas(32) uint64_t atMask[kValueSources], atByte[kValueSources], beforeMask[kValueSources],
        beforeByte[kValueSources], leading[kValueSources];
    LaneBars lanes;
    for (int j = 0; j < kValueSources; ++j) {
        const ValueBar& bar = bars[j];
        atMask[j] = bar.atMask;
        atByte[j] = bar.atByte;
        beforeMask[j] = bar.beforeMask;
        beforeByte[j] = bar.beforeByte;
        leading[j] = bar.leading ^ 0x8000000000000000ull;
        lanes.start[j] = bar.start;
    }
    auto load = [](const uint64_t* v) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(v)); };
    lanes.atMask = load(atMask);
    lanes.atByte = load(atByte);
    lanes.beforeMask = load(beforeMask);
    lanes.beforeByte = load(beforeByte);
    lanes.leading = load(leading);
    return lanes;
}

__m128i LoadTwo(const unsigned char* low, const unsigned char* high) {
    __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lanes), reinterpret_cast<const double*>(high)));
}

// A bit for each of the values at p + values[0 to 3] that the quick test turns away.
uint32_t TurnedAway(const unsigned char* p, const finder::Offset* values, const LaneBars& bars) {
    __m128i low = LoadTwo(p + values[0] + bars.start[0], p + values[1] + bars.start[1]);
    __m128i high = LoadTwo(p + values[2] + bars.start[2], p + values[3] + bars.start[3]);
    const __m256i bigEndian = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                               7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    __m256i text = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), bigEndian);
    // Below as unsigned numbers: both with the sign bit flipped, compared signed.
    __m256i flipped = _mm256_xor_si256(text, _mm256_set1_epi64x(static_cast<int64_t>(0x8000000000000000ull)));
    __m256i below = _mm256_cmpgt_epi64(bars.leading, flipped);
    __m256i sameShape = _mm256_and_si256(_mm256_cmpeq_epi64(_mm256_and_si256(text, bars.atMask), bars.atByte), below);
    __m256i fewer = _mm256_cmpeq_epi64(_mm256_and_si256(text, bars.beforeMask), bars.beforeByte);
    return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_or_si256(sameShape, fewer))));
}

}  // namespace

namespace avx2 {

uint32_t QuickTestRecords(const unsigned char* p, const finder::Offset* starts, uint32_t records, const ValueBar* bars,
                          Undecided* out) {
    LaneBars lanes = LaneBarsOf(bars);
    uint32_t n = 0;
    for (uint32_t r = 0; r < records; ++r) {
        uint32_t left = ~TurnedAway(p, starts + r * kFieldCount + kFirstValueField, lanes) & 0xF;
        out[n] = {(r << 4) + left};  // kept only where left is not 0
        n += left != 0;
    }
    return n;
}

}  // namespace avx2
}  // namespace logvalues
#endif
