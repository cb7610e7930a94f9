#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qxhost/log_shape.h"

namespace {

using qxhost::kScanBlockSize;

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
        Change("7 then 9 a byte before the block edge", kScanBlockSize - 1, kSeven, 7, kNine, 9),
        Change("7 then 9 at the block edge", kScanBlockSize, kSeven, 7, kNine, 9),
        Change("7 then 9 a byte after the block edge", kScanBlockSize + 1, kSeven, 7, kNine, 9),
        Change("9 then 7 at the block edge", kScanBlockSize, kNine, 9, kSeven, 7),
        Change("9 then 7 a byte after the block edge", kScanBlockSize + 1, kNine, 9, kSeven, 7),
        {"a field across the block edge", kHeader + std::string(kScanBlockSize, 'x') + " 2 3 4 5 6 7\r\n",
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
        for (size_t block : {kScanBlockSize, size_t{1}, size_t{4093}}) {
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

// The plain reading: the log cut at its first 0x1A, split at line feeds, each line's
// fields counted byte by byte with a white-space rule of the test's own.
bool IsWhiteByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A number of the shape by name, so that a failure shows which one differs.
struct Number {
    const char* name;
    long long value;
    bool operator==(const Number& other) const { return value == other.value; }
    friend std::ostream& operator<<(std::ostream& os, const Number& n) { return os << n.name << " " << n.value; }
};
using Numbers = std::array<Number, 13>;

Numbers Named(const qxhost::LogShape& s, bool ended) {
    return {{{"lines", s.all.lines}, {"fewest", s.all.fewest}, {"most", s.all.most}, {"firstCount", s.firstCount},
             {"changeLine", s.changeLine}, {"changeOffset", s.changeOffset}, {"changeCount", s.changeCount},
             {"fromChange.lines", s.fromChange.lines}, {"fromChange.fewest", s.fromChange.fewest},
             {"fromChange.most", s.fromChange.most}, {"lastCount", s.lastCount},
             {"lastLineField", s.lastLineField}, {"ended", ended}}};
}

Numbers ReadPlainly(const std::string& log) {
    qxhost::LogShape s;
    std::vector<long long> counts;  // of the data lines
    size_t change = SIZE_MAX;       // the index in counts of the first line of another count
    const size_t end = std::min(log.find('\x1A'), log.size());
    for (size_t start = 0, line = 1, stop = 0; stop < end; start = stop + 1, ++line) {
        if ((stop = std::min(log.find('\n', start), end)) == log.size())
            break;  // no line feed ends it, nor a 0x1A
        long long fields = 0;
        for (size_t i = start; i < stop; ++i)
            fields += !IsWhiteByte(log[i]) && (i == start || IsWhiteByte(log[i - 1]));
        if (line <= 3 || fields == 0)
            continue;
        if (change == SIZE_MAX && !counts.empty() && fields != counts[0])
            change = counts.size(), s.changeLine = line, s.changeOffset = start, s.changeCount = fields;
        counts.push_back(fields);
    }
    auto tally = [&](size_t from) {
        auto first = counts.begin() + std::min(from, counts.size());
        auto [fewest, most] = std::minmax_element(first, counts.end());
        return first == counts.end() ? qxhost::LineCounts{} : qxhost::LineCounts{counts.end() - first, *fewest, *most};
    };
    if (!counts.empty()) {
        s.all = tally(0), s.fromChange = tally(change), s.firstCount = counts[0], s.lastCount = counts.back();
        s.lastLineField = static_cast<int>(std::accumulate(counts.begin(), counts.end() - 1, 0LL) % 7);
    }
    return Named(s, log.find('\x1A') != std::string::npos);
}

// LineScan's numbers, fed log up to cut whole and the rest in blocks of block.
Numbers Scan(const std::string& log, size_t cut, size_t block) {
    qxhost::LineScan scan;
    scan.Feed(log.data(), cut);
    for (size_t at = cut; at < log.size(); at += block)
        scan.Feed(log.data() + at, std::min(block, log.size() - at));
    return Named(scan.Shape(), scan.Ended());
}

// Fed a byte at a time, and whole but cut in two at every step bytes.
void ExpectAsPlainReading(const std::string& log, const Numbers& plain, size_t step) {
    ASSERT_EQ(Scan(log, 0, 1), plain) << "a byte at a time: " << testing::PrintToString(log);
    for (size_t cut = 0; cut <= log.size(); cut += step)
        ASSERT_EQ(Scan(log, cut, log.size()), plain) << "cut at " << cut << ": " << testing::PrintToString(log);
}

// The header, then every string of up to 7 bytes over a field byte, space, VT, LF, CR
// and 0x1A, shortest first: 335,923 logs, each cut in two at every offset too.
TEST(LineScanDifferential, EverySmallLogAsThePlainReading) {
    const std::string alphabet = {'x', ' ', '\v', '\n', '\r', '\x1A'};
    for (size_t length = 0, count = 1; length <= 7; ++length, count *= alphabet.size())
        for (size_t index = 0; index < count; ++index) {
            std::string log = "h\nh\nh\n";
            for (size_t i = index, k = 0; k < length; ++k, i /= alphabet.size())
                log += alphabet[i % alphabet.size()];
            ASSERT_NO_FATAL_FAILURE(ExpectAsPlainReading(log, ReadPlainly(log), 1)) << "the smallest log read otherwise";
        }
}

// Lines of 0 to 10 fields of random bytes, often as many as the line before; white of
// every kind, CR LF or LF, now and then a 0x1A, the last line with or without a line feed.
std::string RandomLog(std::mt19937& rng) {
    auto pick = [&](size_t n) { return rng() % n; };
    auto fieldByte = [&] { char c = static_cast<char>(rng()); return IsWhiteByte(c) || c == '\x1A' ? 'x' : c; };
    auto white = [&](size_t n) { return std::string(n, " \t\v\f\r"[pick(5)]); };
    std::string log;
    for (size_t lines = pick(18), fields = 0; lines > 0; --lines) {
        fields = pick(2) ? fields : pick(11);
        for (size_t f = 0; f < fields; ++f)
            log += white(pick(2) + (f > 0)) + std::string(1 + pick(5), fieldByte());
        log += white(pick(2)) + (lines > 1 || pick(2) ? pick(2) ? "\r\n" : "\n" : "");
    }
    if (pick(6) == 0)
        log.insert(pick(log.size() + 1), 1, '\x1A');
    return log;
}

// Random logs, smallest first, each fed also cut at a few offsets.
TEST(LineScanDifferential, RandomLogsAsThePlainReading) {
    std::mt19937 rng(31);
    std::vector<std::string> logs(20000);
    std::generate(logs.begin(), logs.end(), [&] { return RandomLog(rng); });
    std::stable_sort(logs.begin(), logs.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
    std::set<long long> firsts, changes, lasts;
    for (const std::string& log : logs) {
        Numbers plain = ReadPlainly(log);
        firsts.insert(plain[3].value), changes.insert(plain[6].value), lasts.insert(plain[10].value);
        ASSERT_NO_FATAL_FAILURE(ExpectAsPlainReading(log, plain, 1 + rng() % (log.size() / 2 + 1)))
            << "the smallest log read otherwise";
    }
    for (long long k = 1; k <= 9; ++k)
        EXPECT_TRUE(firsts.count(k) && changes.count(k) && lasts.count(k)) << k << " fields first, at the change, last";
}

}  // namespace
