// Reading the monitoring log: stage two, which makes records of the fields that
// stage one (field_finder.h) finds in each piece of a block. One pass over the file
// is in log_pass.h. A reading may hand the runs it finds to a RunConsumer; it knows
// nothing of what the consumer makes of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reading/field_finder.h"
#include "record/log_record.h"

namespace logvalues {

// A point from which reading can go on as if the file had been read from its start:
// the start of the last record begun (or, before the first record, where the header
// reading stopped), with the reader's state there.
struct ReaderMark {
    uint64_t offset;
    int headerLineFeeds;
    bool hasRecord;    // record holds the record as it stood at offset; otherwise a
                       // pass from here keeps the record as it finds it, as a pass
                       // from the file's start does with the fields it never reaches
    LogRecord record;
};

// The runs of a piece that start in it and end in it, as a reading hands them on.
struct PieceRuns {
    const unsigned char* bytes;             // the piece's first byte
    const finder::PieceIndex* index;        // where its runs start and end
    const finder::Offset* startOffsets;     // where the runs start, count of them
    uint32_t count;
    int firstField;                         // the field (0 to 6) of the first of them
    uint32_t readable;                      // bytes from bytes on that may be read
};

// What a reading hands its runs to: once a piece, the runs that start and end in it,
// in order; and each run that went on past a piece, once it has ended, before the
// next piece's.
class RunConsumer {
public:
    virtual void TakePiece(const PieceRuns& piece) = 0;
    // The run of field (0 to 6): the bytes stored of it (at most 19, as the record keeps them).
    virtual void TakeRun(int field, const unsigned char* stored, int length) = 0;

protected:
    ~RunConsumer() = default;
};

// The memory a reader works in, that of the piece it reads: the finder's index of it
// and the list of its runs' starts. Nothing in it outlives a Feed; while a reader
// has it, no other may.
struct alignas(64) PieceMemory {
    finder::PieceIndex index;
    finder::Offset startOffsets[finder::kStartListSize];
};

// Applies the log's byte rules to the bytes of a file fed in blocks of any size:
// skips the three header lines, then takes every run of non-white bytes (its first
// 19 bytes) as the next field, seven fields a record. 0x1A ends the data. CR LF
// reads as LF and a lone CR stays CR; both are white space, so the reader needs no
// translation to honour that. Every reading leaves record as the last record read
// and keeps the mark of the last record begun.
class LogReader {
public:
    // Only the last record matters, so the fields of a piece are counted and just the
    // last seven (and those of the mark) are stored. The finder of width does stage
    // one, in piece.
    LogReader(LogRecord& record, PieceMemory& piece, Width width);
    // The same, and each piece's runs go to consumer.
    LogReader(LogRecord& record, PieceMemory& piece, Width width, RunConsumer& consumer);

    // The width of the finder this reader runs.
    Width FinderWidth() const { return finder_.width; }

    // Goes on from a mark of an earlier reading of the same bytes.
    void GoOnFrom(const ReaderMark& mark);

    // Returns false once the data has ended (0x1A); later blocks are ignored.
    bool Feed(const unsigned char* data, size_t size);
    // The end of the file (or a read error): the record in progress is the last one.
    void Finish();

    // The last point reached from which a later reading may go on.
    const ReaderMark& Mark() const { return mark_; }

private:
    const unsigned char* SkipHeader(const unsigned char* p, const unsigned char* end);
    void ReadPiece(const unsigned char* p, uint32_t size, size_t readable);
    uint32_t ContinueRun(const unsigned char* p);
    void EndRun();
    void StoreLastFields(const unsigned char* p, uint32_t runs);
    void MarkAt(const unsigned char* p);
    uint64_t OffsetOf(const unsigned char* p) const { return blockOffset_ + (p - block_); }

    LogRecord& record_;
    PieceMemory& piece_;
    RunConsumer* consumer_ = nullptr;
    const finder::Finder finder_;
    ReaderMark mark_{};
    const unsigned char* block_ = nullptr;  // the block being read, which starts at
    uint64_t blockOffset_ = 0;              // this offset in the file
    uint64_t fed_ = 0;                      // offset of the next block
    int headerLineFeeds_ = 0;
    int field_ = 0;              // the field (0 to 6) of the run being read, or of the next run
    bool recordBegun_ = false;   // one has, since the header or the mark reading went on
                                 // from: the next record to begin marks a point to go on from
    bool inRun_ = false;         // a run goes on from the last piece
    int stored_ = 0;             // bytes stored of the run being read
    bool ended_ = false;
};

}  // namespace logvalues
