#include "reading/log_reader.h"

#include <cstring>

#include "reading/bit_scan.h"
#include "record/white_space.h"

namespace logvalues {
namespace {

// Stores the first take bytes of a run as the field's text.
void StoreRun(char (&field)[kFieldSize], const unsigned char* run, uint32_t take) {
    memcpy(field, run, take);
    field[take] = '\0';
}

}  // namespace

LogReader::LogReader(LogRecord& record, PieceMemory& piece, Width width)
    : record_(record), piece_(piece), finder_(finder::FinderOf(width)) {}

LogReader::LogReader(LogRecord& record, PieceMemory& piece, Width width, RunConsumer& consumer)
    : record_(record), piece_(piece), consumer_(&consumer), finder_(finder::FinderOf(width)) {}

const unsigned char* LogReader::SkipHeader(const unsigned char* p, const unsigned char* end) {
    for (; p < end && headerLineFeeds_ < kHeaderLineFeeds; ++p) {
        if (*p == '\n') {
            ++headerLineFeeds_;
        } else if (*p == kEndOfData) {
            ended_ = true;
            break;
        }
    }
    // Until the first record, reading may go on from wherever the header reading stopped.
    mark_.offset = OffsetOf(p);
    mark_.headerLineFeeds = headerLineFeeds_;
    mark_.hasRecord = false;
    return ended_ ? end : p;
}

// Reads on in the run of the field being read, up to the piece's first field end,
// and stores what fits of it. Returns where the run ends in the piece.
uint32_t LogReader::ContinueRun(const unsigned char* p) {
    const finder::PieceIndex& piece = piece_.index;
    uint32_t end = bits::NextBit(piece.endBits, 0, piece.size);
    uint32_t room = (kFieldSize - 1) - stored_;
    uint32_t take = end < room ? end : room;
    char* field = record_.fields[field_];
    memcpy(field + stored_, p, take);
    stored_ += static_cast<int>(take);
    field[stored_] = '\0';
    if (end < piece.size)  // the run ended inside this piece
        EndRun();
    return end;
}

// The run being read has ended: the consumer takes it.
void LogReader::EndRun() {
    if (consumer_)
        consumer_->TakeRun(field_, reinterpret_cast<const unsigned char*>(record_.fields[field_]), stored_);
    inRun_ = false;
    field_ = NextField(field_);
}

// Only the last run of each field index in the piece is stored: the piece's runs
// were counted, and the last seven are found again from the end of its index.
// When a record starts in the piece, the seven runs before the last such start
// are the mark's fields, so the search goes on back to them.
void LogReader::StoreLastFields(const unsigned char* p, uint32_t runs) {
    if (runs == 0)
        return;
    uint32_t first = static_cast<uint32_t>(field_);  // field index of the piece's first run
    uint32_t last = (first + runs - 1) % kFieldCount;
    // Runs are numbered 0 to runs - 1 in the piece; the last record begun starts at
    // run runs - 1 - last. Its start marks a point to go on from unless it is the
    // first record after the header or after the mark reading went on from.
    bool marks = runs > last && (runs - 1 - last > 0 || recordBegun_);
    uint32_t wanted = marks ? last + 1 + kFieldCount : kFieldCount;
    if (wanted > runs)
        wanted = runs;
    if (marks)
        memcpy(&mark_.record, &record_, sizeof record_);  // for fields whose runs came before the piece
    const finder::PieceIndex& piece = piece_.index;
    const uint32_t size = piece.size;  // held here: the stores below could be to anything
    uint32_t before = size;
    for (uint32_t k = 0; k < wanted; ++k) {
        uint32_t start = bits::PreviousBit(piece.startBits, before);
        uint32_t take = StoredLength(bits::NextBit(piece.endBits, start, size) - start);
        int field = static_cast<int>((first + runs - 1 - k) % kFieldCount);
        if (k < kFieldCount)
            StoreRun(record_.fields[field], p + start, take);
        if (marks && k > last)  // a run of the record before the mark
            StoreRun(mark_.record.fields[field], p + start, take);
        if (marks && k == last)
            MarkAt(p + start);
        if (k == 0)
            stored_ = static_cast<int>(take);
        before = start;
    }
    recordBegun_ = true;
    inRun_ = !IsWhite(p[size - 1]);  // the last run goes on in the next piece
    field_ = inRun_ ? static_cast<int>(last) : NextField(static_cast<int>(last));
}

// Stage one over the size bytes at p, then the records of its index. A run that
// goes on past the piece is stored as far as the piece holds it, and handed on once
// it has ended. The block holds readable bytes from p.
void LogReader::ReadPiece(const unsigned char* p, uint32_t size, size_t readable) {
    finder::PieceIndex& piece = piece_.index;
    finder_.Index(p, size, !inRun_, piece, consumer_ ? piece_.startOffsets : nullptr);
    ended_ = piece.endOfData;
    uint32_t data = piece.size;
    uint32_t from = inRun_ ? ContinueRun(p) : 0;
    if (from >= data)
        return;
    uint32_t runs = piece.startCount;
    if (consumer_ && runs > 0) {
        bool lastGoesOn = !IsWhite(p[data - 1]);  // handed on once it ends
        // Past the end of the data the bytes are no field's.
        uint32_t seen = ended_ || readable > UINT32_MAX ? data : static_cast<uint32_t>(readable);
        consumer_->TakePiece({p, &piece, piece_.startOffsets, lastGoesOn ? runs - 1 : runs, field_, seen});
    }
    StoreLastFields(p, runs);
}

// A record starts at p; the mark's fields are to hold the record before it.
void LogReader::MarkAt(const unsigned char* p) {
    mark_.offset = OffsetOf(p);
    mark_.headerLineFeeds = kHeaderLineFeeds;
    mark_.hasRecord = true;
}

void LogReader::GoOnFrom(const ReaderMark& mark) {
    mark_ = mark;
    fed_ = mark.offset;
    headerLineFeeds_ = mark.headerLineFeeds;
    field_ = 0;
    recordBegun_ = false;
    stored_ = 0;
    inRun_ = false;
    ended_ = false;
    if (mark.hasRecord)
        memcpy(&record_, &mark.record, sizeof record_);
}

bool LogReader::Feed(const unsigned char* data, size_t size) {
    const unsigned char* p = data;
    const unsigned char* end = data + size;
    if (ended_)
        return false;
    block_ = data;
    blockOffset_ = fed_;
    fed_ += size;
    if (headerLineFeeds_ < kHeaderLineFeeds)
        p = SkipHeader(p, end);
    while (p < end && !ended_) {
        size_t left = static_cast<size_t>(end - p);
        uint32_t n = left < finder::kPieceBytes ? static_cast<uint32_t>(left) : finder::kPieceBytes;
        ReadPiece(p, n, left);
        p += n;
    }
    return !ended_;
}

void LogReader::Finish() {
    if (inRun_)
        EndRun();  // the end of the file ends the last run
}

}  // namespace logvalues
