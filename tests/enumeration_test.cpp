// Every short run of values, for Max, and every small log, for the reader: each read
// by the module at each width and held to the byte-at-a-time oracle
// (fuzz/reference_reader.h). Random logs sample the rules; these reach every
// combination up to a bound, and a failure shows the smallest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fakes.h"
#include "fuzz/reference_reader.h"
#include "maxima/max_judge.h"
#include "reading/log_reader.h"

#ifndef QX_ENUMERATION_SMALL
#define QX_ENUMERATION_SMALL 0
#endif

using logvalues::LogRecord;
using logvalues::Width;
using testing_fakes::Memory;

namespace {

// How far the enumerations go: values in a run; bytes of a small log read whole, and
// split and gone on from at every offset. Less where a sanitizer or an emulator slows
// the tests (or QX_ENUMERATION=small), more under make exhaustive.
struct Bounds {
    int values, logBytes, splitBytes;
};

Bounds TheBounds() {
    const char* asked = getenv("QX_ENUMERATION");
    if (asked && strcmp(asked, "exhaustive") == 0)
        return {5, 6, 5};
    if ((asked && strcmp(asked, "small") == 0) || QX_ENUMERATION_SMALL)
        return {3, 3, 2};
    return {4, 5, 4};
}

// Texts quoted, each byte that is not printable as \xHH.
std::string Quoted(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        out += " '";
        for (unsigned char c : text) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        out += "'";
    }
    return out;
}

// A width to read at, and what the readers said they ran: an enumeration that ran
// one width twice would say nothing of the other.
struct AtWidth {
    Width width;
    long readings = 0, readingsAtAnother = 0;
};

// Runs test at each width this CPU has; each reading's width must be the one asked for.
template <typename Test>
void AtEachWidth(Test test) {
    for (Width width : {Width::kSse2, Width::kAvx2, Width::kAvx512}) {
        if (logvalues::WidthUpTo(width) != width)
            continue;
        AtWidth at{width};
        test(at);
        EXPECT_GT(at.readings, 0) << logvalues::NameOf(width);
        EXPECT_EQ(at.readingsAtAnother, 0) << "readings asked to run " << logvalues::NameOf(width);
    }
}

// Steps the digits of n (each below base, the last fastest) to the next; false after the last.
bool Next(std::vector<int>& n, int base) {
    for (size_t i = n.size(); i-- > 0; n[i] = 0) {
        if (++n[i] < base)
            return true;
    }
    return false;
}

// The last record and, for Max, the maxima.
using Texts = std::vector<std::string>;

Texts TextsOf(const LogRecord& record, const logvalues::Maxima* maxima) {
    Texts texts;
    texts.reserve(11);
    for (const auto& field : record.fields)
        texts.emplace_back(field, strnlen(field, sizeof field));
    for (int j = 0; maxima && j < 4; ++j)
        texts.emplace_back(maxima->texts[j]);
    return texts;
}

// One pass of reader over the first size bytes of bytes, going on from mark where there
// is one, in blocks that end at edges. Each block is copied to the end of a buffer, so
// that reading past it reads past the buffer, which a sanitizer sees.
logvalues::ReaderMark Read(logvalues::LogReader& reader, const std::string& bytes, size_t size,
                           const std::vector<size_t>& edges, const logvalues::ReaderMark* mark, AtWidth& at) {
    static unsigned char buffer[4096];
    size_t from = mark ? static_cast<size_t>(mark->offset) : 0;
    if (mark)
        reader.GoOnFrom(*mark);
    auto feed = [&](size_t end) {
        memcpy(buffer + sizeof buffer - (end - from), bytes.data() + from, end - from);
        reader.Feed(buffer + sizeof buffer - (end - from), end - from);
        from = end;
    };
    for (size_t edge : edges) {
        if (edge > from && edge < size)
            feed(edge);
    }
    feed(size);
    reader.Finish();
    (reader.FinderWidth() == at.width ? at.readings : at.readingsAtAnother) += 1;
    return reader.Mark();
}

// Such a pass of Actual's reading (maxima null) or of Max's; returns the mark it leaves.
logvalues::ReaderMark Pass(AtWidth& at, LogRecord& record, logvalues::Maxima* maxima, const std::string& bytes,
                           size_t size, const std::vector<size_t>& edges, const logvalues::ReaderMark* mark = nullptr) {
    if (!maxima) {
        logvalues::LogReader reader(record, Memory().piece, at.width);
        return Read(reader, bytes, size, edges, mark, at);
    }
    logvalues::MaxJudge judge(*maxima, Memory().undecided, at.width);
    logvalues::LogReader reader(record, Memory().piece, at.width, judge);
    at.readingsAtAnother += logvalues::QuickTestWidth(judge) != at.width;
    return Read(reader, bytes, size, edges, mark, at);
}

// A value field of source 1, 2, and 3 or 4: the cut drops 2, 2 and 4 bytes at the
// end, and sources 2 to 4 answer from the second byte.
struct Shape {
    std::string fields[3];
};

Shape Wrapped(const std::string& answered, const std::string& unit = "xy", char first = '#') {
    return {{answered + unit, first + answered + unit, first + answered + unit + "zz"}};
}

// Values that together reach every rule of the cut, the rank, the bar, the quick test,
// the judge and the fold. A maximum's bar rests on its integer digits and the byte
// after them in its field; the quick test reads 8 bytes, the whole test 16.
const Shape kShapes[] = {
    Wrapped("52.5", "\xB0" "C", '~'),  // two digits, then '.'; '~' above the digits
    Wrapped("48,0"),                    // below it, ',' where it has '.'
    Wrapped("52.51", "xy", '.'),        // above it by a longer fraction; '.' first
    Wrapped("52,7"),                    // above it, its bytes below
    Wrapped("52.50"),                   // equal to it: the first stays
    Wrapped("9.5", "xy", '$'),          // fewer digits
    Wrapped("100", "5x"),               // a digit after the digits in the field
    Wrapped("105", "\xB0" "C"),         // more digits
    Wrapped("+60"), Wrapped("-5"), Wrapped("-5.5"), Wrapped("-5,2"), Wrapped("-12"),
    Wrapped("-0"), Wrapped("0"), Wrapped("007"),
    Wrapped("5."), {{"\xE9xy", "\xE9N/Axy", "\xE9N/Axyzz"}},  // no numbers
    Wrapped("12345678", "+C"), Wrapped("+99999999", "+C"),    // eight digits, a sign after them
    Wrapped("1234567.8"), Wrapped("1234567.9"),               // seven, the first eight bytes alike
    // Digits that end at the answered text's 15th byte, its 16th, and past it in a field cut from 19 bytes.
    {{"999999999999999xy", "#99999999999999xy", "#9999999999999wxyz"}},
    {{"9999999999999999xy", "#999999999999999xy", "#99999999999999wxyz"}},
    {{"100000000000000000xy", "#10000000000000000xy", "#100000000000000wxyz"}},
    {{"5", "5", "#55"}}, {{"55", "#5", "#555"}},  // shorter than the cut, and as long
};
constexpr int kShapeCount = static_cast<int>(std::size(kShapes));

// The value field of source j + 1 in record r of a run: the sources' shapes apart by
// steps that differ from record to record, so that each source meets every run of
// shapes, and the sources' values meet in a record in ever other pairs.
const std::string& ValueField(const std::vector<int>& run, size_t r, int j) {
    return kShapes[(run[r] + j * (7 + 4 * static_cast<int>(r))) % kShapeCount].fields[j < 2 ? j : 2];
}

// A run's log: each record followed by more white space than the bar's tests read
// past a field's start, so that a piece that ends there holds all they read.
struct RunLog {
    std::string bytes;
    std::vector<size_t> recordStarts, valueStarts;
};

// Among eight records of a piece, the run's last goes at place FillerPlace(run) (0
// to 7), after the others in a piece before; the other seven repeat the run's first,
// which a bar of a later maximum turns away.
constexpr int kStepRecords = 8;

int FillerPlace(const std::vector<int>& run) {
    int sum = 0;
    for (int shape : run)
        sum += shape;
    return sum % kStepRecords;
}

RunLog LogOfRun(const std::vector<int>& run, bool amongEight = false) {
    RunLog log{"h\nh\nh\n", {}, {}};
    auto add = [&](auto field) {
        log.recordStarts.push_back(log.bytes.size());
        log.bytes += "2026-12-13T10:00:00 t 0";
        for (int j = 0; j < 4; ++j) {
            log.valueStarts.push_back(log.bytes.size() + 1);
            log.bytes += " " + field(j);
        }
        log.bytes += "\r\n" + std::string(20, ' ');
    };
    for (size_t r = 0; r < run.size(); ++r) {
        for (int k = 0; amongEight && r + 1 == run.size() && k < kStepRecords - 1; ++k) {
            if (k == FillerPlace(run))
                add([&](int j) { return ValueField(run, r, j); });
            add([&](int j) { return ValueField(run, 0, j); });
        }
        if (!amongEight || r + 1 < run.size() || FillerPlace(run) == kStepRecords - 1)
            add([&](int j) { return ValueField(run, r, j); });
    }
    return log;
}

// The placements of a run in a log, each a path of its own through Max's judging: the
// quick test of a piece's records at once (against the bars as the piece began), the
// bar's tests of a value in place, or the fold alone.
enum Placement { kAsWritten, kAtOnce, kInPlace, kAcrossPieces, kTwoPasses, kAmongEight, kPlacements };
const char* const kPlacementNames[kPlacements] = {
    "as written, the last record at the log's end", "a piece each, its record tested at once",
    "a piece each, begun in the piece before: a value at a time in place", "each value's run going on past a piece",
    "all but the last in one pass, the last in the next",
    "the last among eight records of a piece after the others', tested at once"};

Texts MaximaOfRun(const RunLog& log, Placement placement, AtWidth& at, size_t runLength) {
    std::vector<size_t> edges = placement == kAtOnce ? log.recordStarts : std::vector<size_t>{};
    if (placement == kAmongEight)
        edges.push_back(log.recordStarts[runLength - 1]);
    for (size_t start : placement == kInPlace ? log.recordStarts : std::vector<size_t>{})
        edges.push_back(start + 17);  // in the first field, 17 bytes of which end the piece before
    for (size_t start : placement == kAcrossPieces ? log.valueStarts : std::vector<size_t>{})
        edges.push_back(start + 1);
    logvalues::Maxima maxima{};
    LogRecord record{};
    logvalues::ReaderMark mark{};
    if (placement == kTwoPasses)
        mark = Pass(at, record, &maxima, log.bytes, log.recordStarts.back(), edges);
    size_t end = placement == kAsWritten ? log.bytes.size() - 20 : log.bytes.size();
    Pass(at, record, &maxima, log.bytes, end, edges, placement == kTwoPasses ? &mark : nullptr);
    return {maxima.texts[0], maxima.texts[1], maxima.texts[2], maxima.texts[3]};
}

// Every run of up to the bound's count of values, in each placement. Every run is a
// prefix of a longer one, so each is held to the oracle after every value.
TEST(EveryShortRun, MaxKeepsTheOraclesMaxima) {
    const int longest = TheBounds().values;
    long runs = 0;
    AtEachWidth([&](AtWidth& at) {
        for (int length = 1; length <= longest; ++length) {
            std::vector<int> run(length, 0);
            std::vector<Texts> folded(length, Texts(4));  // the oracle's maxima after each value
            int changed = 0;                              // the first value changed since the last run
            do {
                for (int i = changed; i < length; ++i) {
                    folded[i] = i > 0 ? folded[i - 1] : Texts(4);
                    for (int j = 0; j < 4; ++j)
                        reference::FoldValue(ValueField(run, i, j).substr(0, reference::kKeptBytes), j, folded[i][j]);
                }
                RunLog log = LogOfRun(run), amongEight = LogOfRun(run, true);
                Texts withFillers = length > 1 ? folded[length - 2] : Texts(4);  // in the log's order
                for (int k = 0; k < kStepRecords; ++k) {
                    for (int j = 0; j < 4; ++j) {
                        const std::string& field = ValueField(run, k == FillerPlace(run) ? length - 1 : 0, j);
                        reference::FoldValue(field.substr(0, reference::kKeptBytes), j, withFillers[j]);
                    }
                }
                for (int p = 0; p < kPlacements; ++p) {
                    Texts got = MaximaOfRun(p == kAmongEight ? amongEight : log, static_cast<Placement>(p), at, length);
                    if (got != (p == kAmongEight ? withFillers : folded.back())) {
                        std::string values;
                        for (size_t r = 0; r < run.size(); ++r)
                            values += "\n " + Quoted({ValueField(run, r, 0), ValueField(run, r, 1),
                                                      ValueField(run, r, 2), ValueField(run, r, 3)});
                        FAIL() << logvalues::NameOf(at.width) << ", " << kPlacementNames[p] << ", the records' values:" << values
                               << "\nmaxima" << Quoted(got) << ", the oracle's" << Quoted(folded.back());
                    }
                }
                ++runs;
                for (changed = length - 1; changed > 0 && run[changed] == kShapeCount - 1;)
                    --changed;
            } while (Next(run, kShapeCount));
        }
    });
    printf("%ld runs of up to %d of %d shapes, in %d placements\n", runs, longest, kShapeCount, kPlacements);
}

// What comes before the bytes of a small log, so that they fall where each rule is:
// among the header's line feeds, at the first record, at source 1's field, and past
// the 19th byte of a field (the second record's sixth, which the mark's fields hold),
// among a piece's bytes 48 to 63, and, gone on from the mark, 16 to 31.
const std::string kContexts[] = {"h\nh\n", "h\nh\nh\n", "h\nh\nh\n1 2 3 ",
                                 "h\nh\nh\naa bb cc dd ee ff gg 1 2 3 4 5 ABCDEFGHIJKLMNOPQR"};

// A byte of each kind the reading tells apart: each white byte, 0x1A, NUL, another
// control byte, a digit, a sign, both separators, a letter and a byte above 0x7F.
const char kAlphabet[] = {' ', '\t', '\n', '\v', '\f', '\r', '\x1A', '\0', '\x01', '7', '-', '.', ',', 'x', '\xB0'};

// The oracle's last record and maxima of bytes, the maxima folded over the records of before too.
Texts OracleReading(const std::string& bytes, std::vector<LogRecord> records = {}) {
    LogRecord record{};
    reference::ReadLog(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), record, records);
    reference::Maxima folded = reference::FoldMaxima(records);
    Texts texts = TextsOf(record, nullptr);
    texts.insert(texts.end(), folded.begin(), folded.end());
    return texts;
}

std::vector<LogRecord> OracleRecords(const std::string& bytes) {
    LogRecord record{};
    std::vector<LogRecord> records;
    reference::ReadLog(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), record, records);
    return records;
}

// Every log of up to the bound's bytes after each context, read whole by Actual and by
// Max; those of fewer bytes also in two blocks split at every offset of their bytes,
// and in two passes, the second going on from the mark of the first over the log
// grown from there to its end.
TEST(EverySmallLog, ReadingsAgreeWithTheOracle) {
    const Bounds bounds = TheBounds();
    long logs = 0;
    AtEachWidth([&](AtWidth& at) {
        for (const std::string& context : kContexts) {
            for (int length = 0; length <= bounds.logBytes; ++length) {
                std::vector<int> letters(length, 0);
                do {
                    std::string bytes = context, failure;
                    for (int letter : letters)
                        bytes += kAlphabet[letter];
                    const Texts whole = OracleReading(bytes), record(whole.begin(), whole.begin() + 7);
                    // Actual's reading, then Max's, against what the oracle says of each.
                    auto check = [&](const Texts& wanted, const char* how, size_t split, bool goOn) {
                        for (bool max : {false, true}) {
                            LogRecord got{};
                            logvalues::Maxima maxima{};
                            logvalues::Maxima* m = max ? &maxima : nullptr;
                            logvalues::ReaderMark mark{};
                            if (goOn)
                                mark = Pass(at, got, m, bytes, split, {});
                            Pass(at, got, m, bytes, bytes.size(), {goOn ? bytes.size() : split}, goOn ? &mark : nullptr);
                            const Texts& expected = max ? wanted : record;
                            Texts left = TextsOf(got, m);
                            if (failure.empty() && left != expected) {
                                failure = std::string(max ? "Max" : "Actual") + ", " + how +
                                          (split < bytes.size() ? " " + std::to_string(split - context.size()) : "") +
                                          ":\n " + Quoted(left) + "\nthe oracle's\n " + Quoted(expected);
                            }
                        }
                    };
                    check(whole, "in one block", bytes.size(), false);
                    for (size_t split = context.size(); length <= bounds.splitBytes && split < bytes.size(); ++split) {
                        check(whole, "in two blocks, the second from byte", split, false);
                        check(OracleReading(bytes, OracleRecords(bytes.substr(0, split))),
                              "gone on from the mark of a pass that ended before byte", split, true);
                    }
                    if (!failure.empty())
                        FAIL() << logvalues::NameOf(at.width) << ", the log" << Quoted({context, bytes.substr(context.size())}) << ", "
                               << failure;
                    ++logs;
                } while (Next(letters, static_cast<int>(std::size(kAlphabet))));
            }
        }
    });
    printf("%ld logs of up to %d bytes after %zu contexts (up to %d also split and gone on from)\n", logs,
           bounds.logBytes, std::size(kContexts), bounds.splitBytes);
}

}  // namespace
