// One pass over the log file: its blocks read into one buffer and fed to the
// reader, from the file's start or going on from where the last pass stopped.
#pragma once

#include <atomic>

#include "reading/log_file.h"
#include "reading/log_reader.h"

namespace logvalues {

constexpr uint32_t kPassBlockSize = 256 * 1024;  // read at a time
constexpr uint32_t kCheckedBytes = 4096;

// The module's one pass at a time. A pass works in module memory rather than on the
// host's stack: the block buffer here, the piece the reader indexes (log_reader.h),
// and what a consumer of its runs keeps of a piece. The host promises to call from
// one thread at a time; one that breaks the promise must still find that memory as
// one pass leaves it. So whoever reads or writes what a pass uses holds the turn,
// taken without waiting: a call that finds another thread's pass running answers from
// what was read before, and the host is never kept waiting.
class PassTurn {
public:
    PassTurn() : taken_(!busy_.test_and_set(std::memory_order_acquire)) {}
    ~PassTurn() {
        if (taken_)
            busy_.clear(std::memory_order_release);
    }
    PassTurn(const PassTurn&) = delete;
    PassTurn& operator=(const PassTurn&) = delete;

    bool Taken() const { return taken_; }

private:
    static std::atomic_flag busy_;
    bool taken_;
};

// What a value function keeps so that its next pass over a log that only grew reads
// just what was added: the file, the mark of the last pass, and the bytes before
// the mark that must be as they were for the mark to hold.
struct ResumePoint {
    bool valid;
    FileIdentity file;
    uint64_t size;  // the file's size when it was read
    ReaderMark mark;
    unsigned char head[kCheckedBytes];    // the file's first bytes
    unsigned char before[kCheckedBytes];  // the bytes just before the mark (fewer near the start)
};

// One pass over the log at path, read by reader: going on from resume when the file
// is the one read before, is not smaller and its checked bytes are unchanged; from
// the file's start otherwise. Either way the record ends as a pass from the start
// leaves it; a pass that goes on reads only the records from the mark on. resume is
// then set for the next pass. Returns false, leaving the reader's record untouched,
// when the file cannot be opened. The caller holds the turn.
bool RunPass(const char* path, LogFile& file, LogReader& reader, ResumePoint& resume);

}  // namespace logvalues
