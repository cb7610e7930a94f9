// The log's shape: a line scanner over the log's bytes, with the plug-in's white-space rule.
#include "qxhost/log_shape.h"

#include <array>

#include "record/log_record.h"
#include "record/white_space.h"

namespace qxhost {
namespace {

// What a byte is to the scanner. A line feed is white too; 0x1A is not white, but no
// field goes on past it.
enum : unsigned char { kFieldByte = 0, kWhite = 1, kLineFeed = 2, kDataEnd = 4 };

constexpr std::array<unsigned char, 256> MakeKinds() {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c)
        kinds[c] = logvalues::IsWhite(static_cast<unsigned char>(c)) ? kWhite : kFieldByte;
    kinds['\n'] |= kLineFeed;
    kinds[logvalues::kEndOfData] |= kDataEnd;
    return kinds;
}
constexpr std::array<unsigned char, 256> kKinds = MakeKinds();
static_assert(kKinds['\n'] == (kWhite | kLineFeed) && kKinds[logvalues::kEndOfData] == kDataEnd);

}  // namespace

void LineCounts::Add(long long fields) {
    fewest = lines == 0 || fields < fewest ? fields : fewest;
    most = fields > most ? fields : most;
    ++lines;
}

void LineScan::Feed(const char* bytes, size_t size) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = begin + size;
    const unsigned char* p = begin;
    unsigned white = whiteBefore_;
    while (p < end && !ended_) {
        // The fields that start before the next line feed or 0x1A: a loop of its own, so
        // that the count stays in a register and a byte costs a look-up in the table.
        size_t starts = 0;
        unsigned kind = kWhite;
        for (; p < end && (kind = kKinds[*p]) <= kWhite; ++p) {
            starts += white & (kind ^ 1);  // a field byte after a white one
            white = kind;
        }
        fields_ += static_cast<long long>(starts);
        if (p == end)
            break;
        ++p;
        EndLine(offset_ + (p - begin));
        white = 1;
        ended_ = kind == kDataEnd;
    }
    whiteBefore_ = white;
    offset_ += p - begin;
}

void LineScan::EndLine(long long nextLineStart) {
    if (line_ > logvalues::kHeaderLineFeeds && fields_ > 0)
        AddDataLine();
    ++line_;
    lineStart_ = nextLineStart;
    fields_ = 0;
}

void LineScan::AddDataLine() {
    LogShape& s = shape_;
    if (s.all.lines == 0)
        s.firstCount = fields_;
    if (s.changeLine == 0 && fields_ != s.firstCount) {
        s.changeLine = line_;
        s.changeOffset = lineStart_;
        s.changeCount = fields_;
    }
    if (s.changeLine != 0)
        s.fromChange.Add(fields_);
    s.all.Add(fields_);
    s.lastCount = fields_;
    s.lastLineField = fieldsInGroup_;
    fieldsInGroup_ = static_cast<int>((fieldsInGroup_ + fields_) % logvalues::kFieldCount);
}

}  // namespace qxhost
