#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "fakes.h"
#include "fuzz/reference_reader.h"
#include "maxima/max_judge.h"
#include "reading/log_pass.h"
#include "record/source_field.h"

using logvalues::LogRecord;
using testing_fakes::FakeLogFile;
using testing_fakes::Log;
using logvalues::Width;
using testing_fakes::CpuWidth;
using testing_fakes::Memory;

namespace {

using Fields = std::array<std::string, 7>;

Fields FieldsOf(const LogRecord& r) {
    Fields f;
    for (int i = 0; i < 7; ++i)
        f[i] = r.fields[i];
    return f;
}

// The last record a pass of Actual's reading leaves over bytes handed out chunk
// bytes at a time, from the record start; opened tells whether it opened the file.
Fields LastRecord(const std::string& bytes, size_t chunk, LogRecord record, bool& opened) {
    FakeLogFile file;
    file.bytes = bytes;
    file.chunk = chunk;
    static logvalues::ResumePoint resume;
    resume = {};
    logvalues::LogReader reader(record, Memory().piece, CpuWidth());
    opened = logvalues::RunPass("log.txt", file, reader, resume, Memory().blocks);
    EXPECT_FALSE(file.isOpen) << "a pass closes the file";
    return FieldsOf(record);
}

// Such a pass over the whole log: whether it opened the file and its last record;
// and records, the last record of each prefix of the log that ends where the
// byte-at-a-time oracle ends a record, each of which must be the oracle's there.
struct Pass {
    bool opened;
    std::vector<Fields> records;
    Fields last;
};

Pass Read(const std::string& bytes, size_t chunk = SIZE_MAX, const Fields& start = {}) {
    LogRecord first{};
    for (int i = 0; i < 7; ++i)
        snprintf(first.fields[i], sizeof first.fields[i], "%s", start[i].c_str());
    LogRecord expected = first;
    std::vector<LogRecord> records;
    std::vector<size_t> ends;
    reference::ReadLog(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), expected, records, &ends);
    Pass pass{};
    pass.last = LastRecord(bytes, chunk, first, pass.opened);
    EXPECT_EQ(pass.last, FieldsOf(expected)) << "the last record, blocks of " << chunk;
    for (size_t i = 0; i < ends.size(); ++i) {
        pass.records.push_back(LastRecord(bytes.substr(0, ends[i]), chunk, first, pass.opened));
        EXPECT_EQ(pass.records.back(), FieldsOf(records[i])) << "record " << i << ", blocks of " << chunk;
    }
    return pass;
}

const Fields kRecordA = {"a1", "a2", "a3", "a4", "a5", "a6", "a7"};
const Fields kRecordB = {"b1", "b2", "b3", "b4", "b5", "b6", "b7"};
const Fields kOld = {"o1", "o2", "o3", "o4", "o5", "o6", "o7"};

TEST(LogReader, GroupsFieldsBySevenAfterTheHeader) {
    Pass p = Read(Log("a1 a2 a3 a4 a5 a6 a7\nb1 b2 b3 b4 b5 b6 b7\n"));
    ASSERT_TRUE(p.opened);
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.records[0], kRecordA);
    EXPECT_EQ(p.records[1], kRecordB);
    EXPECT_EQ(p.last, kRecordB);
}

// Line ends and other white space between fields do not matter: only the fields do.
TEST(LogReader, WhiteSpaceOfAnyKindSeparatesFields) {
    const char* bodies[] = {
        "a1 a2 a3 a4 a5 a6 a7\r\nb1 b2 b3 b4 b5 b6 b7\r\n",  // CR LF
        "a1 a2 a3 a4 a5 a6 a7\rb1 b2 b3 b4 b5 b6 b7\r",      // lone CR
        "a1\ta2\va3\fa4  a5\n\na6 a7 b1\nb2 b3 b4 b5 b6 b7",  // mixed, no final line end
        "\r\n \t a1 a2 a3 a4 a5 a6 a7 b1 b2 b3 b4 b5 b6 b7 \r\n\r\n  ",
    };
    for (const char* body : bodies) {
        Pass p = Read(Log(body));
        ASSERT_EQ(p.records.size(), 2u) << body;
        EXPECT_EQ(p.records[0], kRecordA) << body;
        EXPECT_EQ(p.last, kRecordB) << body;
    }
}

TEST(LogReader, OnlyLineFeedsEndHeaderLines) {
    // The CRs of the first line do not count: the header ends with the third LF.
    Pass p = Read("h1\rh1b\rx\nh2\nh3\na1 a2 a3 a4 a5 a6 a7\n");
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.last, kRecordA);
}

TEST(LogReader, HeaderLinesMayHoldAnything) {
    Pass p = Read(std::string("x y z 1 2 3 4 5 6 7\n\x1Bweird\xFF\n\n") + "a1 a2 a3 a4 a5 a6 a7");
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.last, kRecordA);
}

TEST(LogReader, EndOfDataByteEndsTheLog) {
    Pass p = Read(Log("a1 a2 a3 a4 a5 a6 a7\n\x1A" "b1 b2 b3 b4 b5 b6 b7\n"));
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.last, kRecordA);

    // Inside a field, it ends the field and the data.
    p = Read(Log("a1 a2 a3 a4 a5 a6 a7\nb1 b2\x1Axx b3 b4 b5 b6 b7\n"));
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.last, (Fields{"b1", "b2", "a3", "a4", "a5", "a6", "a7"}));
}

// Wherever it stands, a 0x1A reads as the end of the file there.
TEST(LogReader, EndOfDataByteAnywhereIsTheEnd) {
    std::string log = Log("12/05 10:00 0 45.0\xB0" "C #1200MH #1.35volt #980rpm!\r\n"
                          "12/05 10:05 0 52.5\xB0" "C #1250MH #1.37volt #1010rpm!\r\n"
                          "12/05 10:10 0 " + std::string(70, 'L') + " #1300MH #1.40volt #1020rpm!\r\n");
    for (size_t at = 0; at <= log.size(); ++at) {
        std::string cut = log;
        cut.insert(at, 1, '\x1A');
        Pass p = Read(cut), q = Read(log.substr(0, at));
        EXPECT_EQ(p.records, q.records) << "0x1A at " << at;
        EXPECT_EQ(p.last, q.last) << "0x1A at " << at;
    }
}

TEST(LogReader, EndOfDataInTheHeaderReadsNoRecord) {
    Pass p = Read("h1\nh2\x1A\na1 a2 a3 a4 a5 a6 a7\n", SIZE_MAX, kOld);
    EXPECT_TRUE(p.opened);
    EXPECT_TRUE(p.records.empty());
    EXPECT_EQ(p.last, kOld);
}

TEST(LogReader, FewerThanThreeLineFeedsReadNoRecord) {
    for (const char* bytes : {"", "h1", "h1\nh2\n", "h1\r\nh2\r\na1 a2 a3 a4 a5 a6 a7"}) {
        Pass p = Read(bytes, SIZE_MAX, kOld);
        EXPECT_TRUE(p.opened);
        EXPECT_TRUE(p.records.empty()) << bytes;
        EXPECT_EQ(p.last, kOld);
    }
}

TEST(LogReader, HeaderAloneGivesOneRecordOfKeptFields) {
    for (const char* body : {"", "   \r\n\t"}) {
        Pass p = Read(Log(body), SIZE_MAX, kOld);
        ASSERT_EQ(p.records.size(), 1u);
        EXPECT_EQ(p.records[0], kOld);
    }
}

TEST(LogReader, ShortLastRecordKeepsTheFieldsItDidNotReach) {
    Pass p = Read(Log("a1 a2 a3 a4 a5 a6 a7\nb1 b2 b3\n"));
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.last, (Fields{"b1", "b2", "b3", "a4", "a5", "a6", "a7"}));
}

TEST(LogReader, EightFieldLinesShiftTheRecords) {
    Pass p = Read(Log("a1 a2 a3 a4 a5 a6 a7 x8\nc1 c2 c3 c4 c5 c6 c7 y8\n"));
    ASSERT_EQ(p.records.size(), 3u);
    EXPECT_EQ(p.records[1], (Fields{"x8", "c1", "c2", "c3", "c4", "c5", "c6"}));
    EXPECT_EQ(p.last, (Fields{"c7", "y8", "c2", "c3", "c4", "c5", "c6"}));
}

TEST(LogReader, LongRunKeepsItsFirst19Bytes) {
    std::string run25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    Pass p = Read(Log("a1 a2 a3 " + run25 + " a5 a6 a7\n"));
    EXPECT_EQ(p.last[3], "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(p.last[4], "a5");

    std::string huge(100000, 'z');
    p = Read(Log("a1 a2 " + huge + " a4 a5 a6 a7\n"), 4096);
    EXPECT_EQ(p.last[2], std::string(19, 'z'));
    EXPECT_EQ(p.last[3], "a4");
}

TEST(LogReader, HighBytesAndControlBytesBelongToFields) {
    Pass p = Read(Log("\x80\xFF \x01\x7F a3 a4 a5 a6 \xB0" "C\n"));
    EXPECT_EQ(p.last[0], "\x80\xFF");
    EXPECT_EQ(p.last[1], "\x01\x7F");
    EXPECT_EQ(p.last[6], "\xB0" "C");
}

TEST(LogReader, NulByteEndsTheStoredText) {
    Pass p = Read(Log(std::string("a1 a2 a3 4\0xyz a5 a6 a7\n", 24)));
    EXPECT_EQ(p.last[3], "4");
    EXPECT_EQ(p.last[4], "a5");
}

TEST(LogReader, ReadErrorEndsThePassLikeTheEnd) {
    LogRecord record{};
    FakeLogFile file;
    file.bytes = Log("a1 a2 a3 a4 a5 a6 a7\nb1 b2 b3 b4 b5 b6 b7\n");
    file.chunk = 50;  // the header and "a1 ", then the error
    file.readErrorAt = 1;
    static logvalues::ResumePoint resume;
    logvalues::LogReader reader(record, Memory().piece, CpuWidth());
    ASSERT_TRUE(logvalues::RunPass("log.txt", file, reader, resume, Memory().blocks));
    EXPECT_FALSE(file.isOpen);
    EXPECT_EQ(FieldsOf(record), (Fields{"a1", "", "", "", "", "", ""}));
}

TEST(LogReader, FailedOpenLeavesTheRecordUntouched) {
    LogRecord record{};
    snprintf(record.fields[3], sizeof record.fields[3], "kept");
    FakeLogFile file;
    file.exists = false;
    static logvalues::ResumePoint resume;
    logvalues::LogReader reader(record, Memory().piece, CpuWidth());
    EXPECT_FALSE(logvalues::RunPass("log.txt", file, reader, resume, Memory().blocks));
    EXPECT_FALSE(logvalues::RunPass(nullptr, file, reader, resume, Memory().blocks));
    EXPECT_STREQ(record.fields[3], "kept");
}

// Blocks may split a CR LF, a field or the header anywhere: the records are the same.
TEST(LogReader, BlockBoundariesChangeNothing) {
    std::string log = Log(
        "12/05 10:00 0 45.0\xB0" "C #1200MH #1.35volt #980rpm!\r\n"
        "12/05 10:05 0 52.5\xB0" "C #1250MH #1.37volt #1010rpm!\r\n"
        "x y " + std::string(40, 'L') + " \x1A tail");
    Pass whole = Read(log);
    for (size_t chunk = 1; chunk <= 64; ++chunk) {
        Pass p = Read(log, chunk);
        EXPECT_EQ(p.records, whole.records) << "chunk " << chunk;
        EXPECT_EQ(p.last, whole.last) << "chunk " << chunk;
    }
    EXPECT_EQ(whole.last[2], std::string(19, 'L'));
}

// The tests that hold a width to something run once for each, where the CPU has it.
class WidthTest : public testing::TestWithParam<Width> {
protected:
    void SetUp() override {
        if (logvalues::WidthUpTo(GetParam()) != GetParam())
            GTEST_SKIP() << "this CPU or system has no " << logvalues::NameOf(GetParam());
    }
};

std::string WidthName(const testing::TestParamInfo<Width>& info) {
    return info.param == Width::kSse2 ? "Sse2" : info.param == Width::kAvx2 ? "Avx2" : "Avx512";
}

// Stage one against its rule, a byte at a time: starts, ends, the list of starts and
// the data's end, over pieces of many sizes up to a whole one, from the log's start
// and from past 64 KiB into it. One 0x1A, at 2500, ends the pieces that reach it.
TEST_P(WidthTest, IndexAgreesWithTheByteAtATimeRule) {
    constexpr uint32_t kPiece = logvalues::finder::kPieceBytes;
    std::string bytes;
    unsigned seed = 12345;
    const char alphabet[] = " \t\n\v\f\rab\x80\xFF\x1B\x08\x0E\x1F!";
    for (int i = 0; i < 70000; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    bytes[2500] = '\x1A';
    bytes += std::string(kPiece, 'a');  // a field at every other byte
    for (size_t i = bytes.size() - kPiece; i < bytes.size(); i += 2)
        bytes[i] = ' ';
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    constexpr uint32_t kBits = logvalues::finder::kWordBits;
    static logvalues::finder::PieceIndex index;
    static logvalues::finder::Offset list[logvalues::finder::kStartListSize];
    std::vector<size_t> froms = {2501, 2502, 2503, 65536, 65537, 65539, 70000};
    for (size_t from = 0; from < 70; ++from)
        froms.push_back(from);
    for (size_t from : froms) {
        for (size_t to : {from, from + 1, from + 63, from + 64, from + 65, from + 100, from + 4000, from + kPiece,
                          std::max(from, size_t{2510})}) {  // the 0x1A among the bytes after the whole steps
            uint32_t size = static_cast<uint32_t>(std::min(to, bytes.size()) - from);
            for (bool whiteBefore : {true, false}) {
                logvalues::finder::FinderOf(GetParam()).Index(data + from, size, whiteBefore, index, list);
                uint32_t expected = 0, listed = 0;
                while (expected < size && data[from + expected] != 0x1A)
                    ++expected;
                ASSERT_EQ(index.size, expected) << from << ".." << to;
                ASSERT_EQ(index.endOfData, expected < size) << from << ".." << to;
                bool white = whiteBefore;
                for (uint32_t i = 0; i < expected; ++i) {
                    bool w = reference::IsWhite(data[from + i]);
                    ASSERT_EQ(index.startBits[i / kBits] >> (i % kBits) & 1, !w && white)
                        << from << ".." << to << " @" << i;
                    if (!w && white) {
                        ASSERT_EQ(list[listed++], i) << from << ".." << to;
                    }
                    ASSERT_EQ(index.endBits[i / kBits] >> (i % kBits) & 1, w && !white)
                        << from << ".." << to << " @" << i;
                    white = w;
                }
                ASSERT_EQ(index.startCount, listed) << from << ".." << to;
                for (uint32_t i = expected; i < (expected + kBits - 1) / kBits * kBits; ++i)
                    ASSERT_EQ((index.startBits[i / kBits] | index.endBits[i / kBits]) >> (i % kBits) & 1, 0u)
                        << "past " << expected;
            }
        }
    }
}

// What a reading of bytes fed in blocks of chunk bytes leaves: the last record, the
// record that a second reading, going on from the first's mark over the same bytes,
// leaves, and the maxima after both.
struct Reading {
    Fields last, goneOn;
    std::array<std::string, 4> maxima;
    bool operator==(const Reading&) const = default;
};

enum class How { kOracle, kActual, kMax };

Reading ReadBlocks(const std::string& bytes, size_t chunk, How how, Width width) {
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    LogRecord record{};
    logvalues::Maxima maxima{};
    if (how == How::kOracle) {
        std::vector<LogRecord> records;
        reference::ReadLog(data, bytes.size(), record, records);
        return {FieldsOf(record), FieldsOf(record), reference::FoldMaxima(records)};
    }
    Reading reading;
    logvalues::ReaderMark mark{};
    for (int pass = 0; pass < 2; ++pass) {
        logvalues::MaxJudge judge(maxima, Memory().undecided, width);
        logvalues::LogReader actual(record, Memory().piece, width), max(record, Memory().piece, width, judge);
        logvalues::LogReader& reader = how == How::kActual ? actual : max;
        if (pass == 1)
            reader.GoOnFrom(mark);
        // Each block on its own, so that reading past it shows.
        for (size_t at = pass == 0 ? 0 : mark.offset; at < bytes.size(); at += chunk) {
            std::vector<unsigned char> block(data + at, data + std::min(at + chunk, bytes.size()));
            reader.Feed(block.data(), block.size());
        }
        reader.Finish();
        mark = reader.Mark();
        (pass == 0 ? reading.last : reading.goneOn) = FieldsOf(record);
    }
    reading.maxima = {maxima.texts[0], maxima.texts[1], maxima.texts[2], maxima.texts[3]};
    return reading;
}

// A value as a monitor might write one, or not, made to reach every rule of the
// rank and the bar: a sign, leading zeros or both, 1 to 17 integer digits (often
// the most the log has, often those of a value before, or 0), a '.' or ',' and 0 to 3 fraction digits, a word;
// a prefix, and a unit that may begin with a sign, a separator or a digit, or take
// it to 19 bytes and past. What the values of a log have in common is in shape.
struct ValueShape {
    unsigned mostDigits;  // 1 to 17
    bool belowZero;       // every number
    char unit;            // the unit's first byte
};

std::string RandomValue(unsigned& seed, std::string (&wholes)[3], const ValueShape& shape) {
    auto pick = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char* signs[] = {"", "", "", "+", "-", "-", "0", "00", "-0", "+0"};
    const char* words[] = {"N/A", "x", "1e3", "9a", "5.", ""};
    std::string v = pick(3) == 0 ? "#" : pick(4) == 0 ? "." : "";  // what sources 2 to 4 skip
    if (pick(8) == 0)
        return v + words[pick(std::size(words))];
    v += shape.belowZero ? "-" : signs[pick(std::size(signs))];
    std::string& whole = wholes[pick(3)];
    if (whole.empty() || pick(3) == 0) {
        whole.assign(1, static_cast<char>(pick(8) == 0 ? '0' : '1' + pick(9)));
        for (unsigned n = pick(2) == 0 ? shape.mostDigits - 1 : pick(shape.mostDigits); n > 0; --n)
            whole += static_cast<char>('0' + pick(10));
    }
    v += whole;
    if (pick(3) != 0) {
        v += pick(2) == 0 ? ',' : '.';
        for (unsigned n = pick(4); n > 0; --n)
            v += static_cast<char>('0' + pick(10));
    }
    v += shape.unit;
    v += pick(2) == 0 ? "y" : "xyz";
    if (pick(6) == 0 && v.size() < 21)
        v.resize(19 + pick(3), 'u');  // at the limit of what is stored, or past it
    return v;
}

// The readings of Actual and of Max against the oracle, over random logs of values,
// short and long runs and white space, in blocks of many sizes: the same last
// record and mark, and for Max the maxima that the oracle's own rank folds over its
// records. Every tenth log is long enough to span pieces.
TEST_P(WidthTest, ReadingsAgreeWithTheOracle) {
    const std::string pieces[] = {" ", "\t", "\r\n", "\n", "\v\f", "   ", "a", "45.0\xB0" "C", "#1200MH",
                                  "\xFF\x80", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "\x1A", "x", std::string(1, '\0')};
    unsigned seed = 2026;
    for (int log = 0; log < 200; ++log) {
        std::string bytes = "h\nh\nh\n", wholes[3];
        const ValueShape shape{1 + log % 17u, log % 4 == 3, "x+-,.\xB0" "5"[log / 17 % 7]};
        for (int i = 0, items = log % 10 == 0 ? 6000 : 400; i < items; ++i) {
            seed = seed * 1103515245u + 12345u;
            unsigned pick = (seed >> 16) % (std::size(pieces) + 8);
            if (pick >= std::size(pieces))
                bytes += RandomValue(seed, wholes, shape) + (pick % 2 ? " " : "\r\n");
            else if (pick != 11 || (seed >> 8) % (log % 10 == 0 ? 400 : 20) == 0)  // 0x1A only now and then
                bytes += pieces[pick];
        }
        Reading oracle = ReadBlocks(bytes, bytes.size(), How::kOracle, GetParam());
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{31}, size_t{32}, size_t{33}, size_t{64}, size_t{1000},
                             bytes.size()}) {
            Reading actual = ReadBlocks(bytes, chunk, How::kActual, GetParam());
            actual.maxima = oracle.maxima;
            EXPECT_EQ(actual, oracle) << "Actual, log " << log << ", blocks of " << chunk;
            EXPECT_EQ(ReadBlocks(bytes, chunk, How::kMax, GetParam()), oracle) << "Max, log " << log << ", blocks of " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ByWidth, WidthTest, testing::Values(Width::kSse2, Width::kAvx2, Width::kAvx512), WidthName);

struct CutCase {
    const char* field;
    int k;
    const char* cut;
};

std::ostream& operator<<(std::ostream& os, const CutCase& c) { return os << c.field; }

class CutTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutTest, DropsLastCharactersOrNothing) {
    char field[logvalues::kFieldSize];
    snprintf(field, sizeof field, "%s", GetParam().field);
    logvalues::CutField(field, GetParam().k);
    EXPECT_STREQ(field, GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(Fields, CutTest,
                         testing::Values(CutCase{"45.0xy", 2, "45.0"}, CutCase{"#45.0wxyz", 4, "#45.0"},
                                         CutCase{"xy", 2, ""}, CutCase{"wxyz", 4, ""},
                                         CutCase{"ab", 4, "ab"}, CutCase{"a", 2, "a"},
                                         CutCase{"", 2, ""}, CutCase{"#xy", 2, "#"}));

struct SourceCase {
    int source;
    const char* field;
    const char* answer;
};

std::ostream& operator<<(std::ostream& os, const SourceCase& c) { return os << c.field; }

class SourceValueTest : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceValueTest, StripsByTheSourcesRule) {
    LogRecord record{};
    snprintf(record.fields[2 + GetParam().source], logvalues::kFieldSize, "%s", GetParam().field);
    char cut[logvalues::kFieldSize];
    logvalues::CutSourceField(record, GetParam().source, cut);
    EXPECT_STREQ(logvalues::AnsweredText(cut, GetParam().source), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceValueTest,
                         testing::Values(SourceCase{1, "45.0xy", "45.0"}, SourceCase{2, "#45.0xy", "45.0"},
                                         SourceCase{3, "#45.0wxyz", "45.0"}, SourceCase{4, "#980rpm!", "980"},
                                         SourceCase{3, "ab", "b"}, SourceCase{2, "#xy", ""},
                                         SourceCase{4, "a", ""}, SourceCase{1, "x", "x"}));

}  // namespace
