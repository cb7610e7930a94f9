// Stage one of the reading: where the fields of a piece of the log start and end,
// and where its data ends, found many bytes at a time and written to a fixed index
// of bit masks. It knows nothing of records, sources or maxima: the reader
// (log_reader.h) makes those of the index.
//
// One source, built once for each width of cpu_width.h: SSE2, the floor, AVX2 and
// AVX-512.
#pragma once

#include <cstdint>

#include "reading/cpu_width.h"
#include "record/white_space.h"

namespace logvalues::finder {

// Bytes indexed at a time: enough that what is done once a piece weighs little,
// few enough that its index stays in the first-level cache and the piece in the
// second while the reader goes over them.
constexpr uint32_t kPieceBytes = 32 * 1024;

// A bit a byte, a machine word at a time: 64 bytes a word in 64-bit code, 32 in
// 32-bit code, where a 64-bit mask would take two registers and each step twice.
using Word = uintptr_t;
constexpr uint32_t kWordBits = sizeof(Word) * 8;
constexpr uint32_t kPieceWords = kPieceBytes / kWordBits;

// Bit i of word w stands for byte kWordBits w + i of the piece. Bits past size are
// clear to the end of the 64 bytes that hold the last of them; words past those are
// not written.
struct PieceIndex {
    Word startBits[kPieceWords];  // a field starts here: a non-white byte after a white one
    Word endBits[kPieceWords];    // a field ends just before here: a white byte after a non-white one
    uint32_t size;             // bytes indexed: the piece's, or fewer up to its first 0x1A
    uint32_t startCount;       // bits set in startBits
    bool endOfData;            // a 0x1A ends the data at size
};

// The list of a piece's field starts: 16-bit offsets, so that the list stays in
// the first-level cache (and in 32-bit code two go in a store). Room for one
// every other byte, and for entries written past the count (a word's are written
// several at a time, up to 32 past the last).
using Offset = uint16_t;
constexpr uint32_t kStartListSize = kPieceBytes / 2 + 32;
static_assert(kPieceBytes <= 65536, "an offset in a piece fits 16 bits");

// The finder of one width. Index indexes the size bytes at p (at most kPieceBytes);
// whiteBefore tells whether the byte before p is white (or there is none that
// belongs to a field). Where starts is not null, the offsets of the field starts
// go there too, in order (kStartListSize of room).
struct Finder {
    Width width;
    void (*Index)(const unsigned char* p, uint32_t size, bool whiteBefore, PieceIndex& index, Offset* starts);
};

// The finder of width, which the CPU must run (cpu_width.h).
Finder FinderOf(Width width);

}  // namespace logvalues::finder
