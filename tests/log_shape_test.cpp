#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "qxhost/log_shape.h"

namespace {

using qxhost::kBlockSize;

const std::string kHeader = "head\r\nhead\r\nhead\r\n";
const std::string kSeven = "1 2 3 52.5xC #1200MH #1.35Volt #980_rpm\r\n";
const std::string kNine = "1 2 3 52.5xC #1200MH #1.35Volt #980_rpm 8 9\r\n";

// What the scan found, in the order of a row.
struct Want {
    long long lines, first, changeLine, changeOffset, changeCount, fromFewest, fromMost, last;
    int lastField;
    bool ended;
    bool operator==(const Want&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Want& w) {
    return os << "{" << w.lines << ", " << w.first << ", " << w.changeLine << ", " << w.changeOffset << ", "
              << w.changeCount << ", " << w.fromFewest << ", " << w.fromMost << ", " << w.last << ", " << w.lastField
              << ", " << w.ended << "}";
}

struct ShapeCase {
    const char* what;
    std::string log;
    Want want;
};

std::string Lines(const std::string& line, size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i)
        lines += line;
    return lines;
}

// The header, lines of one count up to byte at (the first of them padded with spaces to
// reach it), then three lines of another count.
ShapeCase Change(const char* what, size_t at, const std::string& before, long long beforeFields,
                 const std::string& after, long long afterFields) {
    size_t count = (at - kHeader.size()) / before.size(), pad = (at - kHeader.size()) % before.size();
    std::string log = kHeader + std::string(pad, ' ') + Lines(before, count) + Lines(after, 3);
    long long lines = static_cast<long long>(count) + 3;
    int lastField = static_cast<int>((beforeFields * static_cast<long long>(count) + afterFields * 2) % 7);
    return {what, log, {lines, beforeFields, static_cast<long long>(count) + 4, static_cast<long long>(at),
                        afterFields, afterFields, afterFields, afterFields, lastField, false}};
}

TEST(LineScanTest, CountsTheFieldsOfEachLine) {
    const long long h = static_cast<long long>(kHeader.size()), seven = static_cast<long long>(kSeven.size());
    const ShapeCase cases[] = {
        {"lines of 7", kHeader + Lines(kSeven, 3), {3, 7, 0, 0, 0, 0, 0, 7, 0, false}},
        Change("9 then 7", kHeader.size() + 2 * kNine.size(), kNine, 9, kSeven, 7),
        Change("7 then 9", kHeader.size() + 2 * kSeven.size(), kSeven, 7, kNine, 9),
        Change("7 then 9 a byte before the block edge", kBlockSize - 1, kSeven, 7, kNine, 9),
        Change("7 then 9 at the block edge", kBlockSize, kSeven, 7, kNine, 9),
        Change("7 then 9 a byte after the block edge", kBlockSize + 1, kSeven, 7, kNine, 9),
        Change("9 then 7 at the block edge", kBlockSize, kNine, 9, kSeven, 7),
        Change("9 then 7 a byte after the block edge", kBlockSize + 1, kNine, 9, kSeven, 7),
        {"a field across the block edge", kHeader + std::string(kBlockSize, 'x') + " 2 3 4 5 6 7\r\n",
         {1, 7, 0, 0, 0, 0, 0, 7, 0, false}},
        {"blank lines, in the header too", "\n\r\n\n" + kSeven + "\r\n \t\r\n" + kSeven,
         {2, 7, 0, 0, 0, 0, 0, 7, 0, false}},
        {"a lone CR is white within a line", kHeader + "1 2 3\r4 5 6 7\r\n" + kSeven, {2, 7, 0, 0, 0, 0, 0, 7, 0, false}},
        {"CR alone ends no line", kHeader + "1 2 3 4 5 6 7\r1 2 3 4 5 6 7\r\n", {1, 14, 0, 0, 0, 0, 0, 14, 0, false}},
        {"0x80 to 0xFF and other controls belong to fields; VT and FF are white",
         kHeader + "a\xA0" "b c\vd\fe f g\x01h i\n", {1, 7, 0, 0, 0, 0, 0, 7, 0, false}},
        {"0x1A ends the data and the line before it", kHeader + kSeven + "1 2 3\x1A" "4 5 6 7\r\n" + kSeven,
         {2, 7, 5, h + seven, 3, 3, 3, 3, 0, true}},
        {"0x1A in the header", "head\r\n\x1A" + kSeven + kSeven, {0, 0, 0, 0, 0, 0, 0, 0, 0, true}},
        {"a last line without a line feed", kHeader + kSeven + "1 2 3", {1, 7, 0, 0, 0, 0, 0, 7, 0, false}},
        {"no line feed at all", "1 2 3 4 5 6 7 8 9", {0, 0, 0, 0, 0, 0, 0, 0, 0, false}},
    };
    for (const ShapeCase& c : cases) {
        for (size_t block : {kBlockSize, size_t{1}, size_t{4093}}) {
            qxhost::LineScan scan;
            for (size_t at = 0; at < c.log.size(); at += block)
                scan.Feed(c.log.data() + at, std::min(block, c.log.size() - at));
            const qxhost::LogShape& s = scan.Shape();
            Want got = {s.all.lines, s.firstCount,        s.changeLine, s.changeOffset, s.changeCount,
                        s.fromChange.fewest, s.fromChange.most, s.lastCount, s.lastLineField, scan.Ended()};
            EXPECT_EQ(got, c.want) << c.what << ", in blocks of " << block;
        }
    }
}

}  // namespace
