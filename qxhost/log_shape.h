// The log's shape: how many fields each line holds, as the plug-in splits fields.
// Portable: whoever reads the log feeds it here block by block.
#pragma once

#include <cstddef>

namespace qxhost {

// The log is read in blocks of this size into one buffer: a log of any size is never
// held whole.
constexpr size_t kScanBlockSize = size_t{1} << 20;

// The field counts of some data lines, fewest and most.
struct LineCounts {
    long long lines = 0;
    long long fewest = 0, most = 0;

    void Add(long long fields);
};

// What one pass over the whole log finds: the count of its first data line, the first
// line of another count (changeLine 0: none) and the lines from there on, and where the
// plug-in's groups of seven fields stand against the last line.
struct LogShape {
    LineCounts all;
    long long firstCount = 0;
    long long changeLine = 0, changeOffset = 0;
    long long changeCount = 0;
    LineCounts fromChange;
    long long lastCount = 0;
    int lastLineField = 0;  // the number, 0 to 6, within the plug-in's group, of the last line's first field
};

// Counts the fields of each line. The three header lines do not count, nor do blank
// lines, nor a last line that no line feed ends (the monitor may be writing it). A
// 0x1A ends the data, and ends the line before it.
class LineScan {
public:
    void Feed(const char* bytes, size_t size);
    bool Ended() const { return ended_; }
    const LogShape& Shape() const { return shape_; }

private:
    void EndLine(long long nextLineStart);
    void AddDataLine();

    LogShape shape_;
    long long line_ = 1, lineStart_ = 0, offset_ = 0;
    long long fields_ = 0;  // a line without a line feed may hold more than an int counts
    int fieldsInGroup_ = 0;
    bool whiteBefore_ = true;  // the byte before offset_ is white, or there is none
    bool ended_ = false;
};

}  // namespace qxhost
