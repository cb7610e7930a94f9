// Scans and counts of the bits of a mask of a machine word, and of a mask of many
// such words (a piece's index, field_finder.h). Internal linkage: the AVX2 finder
// includes this too, and a shared inline copy built for AVX2 could be the one the
// rest runs.
#pragma once

#include <cstdint>

#if defined(__BMI__)
#include <immintrin.h>
#endif

namespace logvalues::bits {

constexpr int kBits = sizeof(uintptr_t) * 8;

// The lowest set bit of m, which is not zero.
static inline int Lowest(uintptr_t m) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return __builtin_ctzll(m);
#else
    return __builtin_ctz(m);
#endif
}

// The highest set bit of m, which is not zero.
static inline int Highest(uintptr_t m) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return kBits - 1 - __builtin_clzll(m);
#else
    return kBits - 1 - __builtin_clz(m);
#endif
}

// The lowest set bit of m, or the word's width when m is zero.
static inline int LowestOrAll(uintptr_t m) {
#if defined(__BMI__) && UINTPTR_MAX > 0xFFFFFFFFu
    return static_cast<int>(_tzcnt_u64(m));
#elif defined(__BMI__)
    return static_cast<int>(_tzcnt_u32(m));
#else
    return m ? Lowest(m) : kBits;
#endif
}

// The number of bits set in m: one instruction where the target has it, else
// added up in the word (the floor may lack the instruction, and the compiler
// would call its own library for it, which the core does not link).
static inline uint32_t Count(uintptr_t m) {
#if defined(__POPCNT__) && UINTPTR_MAX > 0xFFFFFFFFu
    return static_cast<uint32_t>(__builtin_popcountll(m));  // long is 32 bits on 64-bit Windows
#elif defined(__POPCNT__)
    return static_cast<uint32_t>(__builtin_popcount(m));
#elif UINTPTR_MAX > 0xFFFFFFFFu
    m -= (m >> 1) & 0x5555555555555555ull;
    m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((m * 0x0101010101010101ull) >> 56);
#else
    m -= (m >> 1) & 0x55555555u;
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0Fu;
    return (m * 0x01010101u) >> 24;
#endif
}

// The first set bit of the mask of size bits in words at from or after, or size when
// there is none. Bits past size are clear up to the end of their word.
static inline uint32_t NextBit(const uintptr_t* words, uint32_t from, uint32_t size) {
    if (from >= size)
        return size;
    uint32_t w = from / kBits;
    uintptr_t m = words[w] & (~uintptr_t{0} << (from % kBits));
    while (m == 0) {
        if (++w >= (size + kBits - 1) / kBits)
            return size;
        m = words[w];
    }
    return w * kBits + static_cast<uint32_t>(Lowest(m));
}

// The last set bit of the mask in words before before, or UINT32_MAX when there is none.
static inline uint32_t PreviousBit(const uintptr_t* words, uint32_t before) {
    uint32_t w = before / kBits;
    uint32_t bit = before % kBits;
    uintptr_t m = bit ? words[w] & ((uintptr_t{1} << bit) - 1) : 0;
    while (m == 0) {
        if (w == 0)
            return UINT32_MAX;
        m = words[--w];
    }
    return w * kBits + static_cast<uint32_t>(Highest(m));
}

}  // namespace logvalues::bits
