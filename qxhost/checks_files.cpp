// b, c and d: the log as writers hold it, grow it, cut it, replace it and delete it,
// each change followed by a wait for the next re-read.
#include <windows.h>

#include "qxhost/check_logs.h"
#include "qxhost/checks.h"

namespace qxhost {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr const char* kOpenError = "Error opening the file";

std::string IfWritten(bool done, const std::string& answer) {
    return done ? answer : "(the log could not be written)";
}

// d: the log, 300 readings with a peak of 75,5, replaced in one of four ways after a
// re-read by a log that peaks higher far before where that re-read ended. The next
// re-read reads it from its start: Max, the highest of every reading read since the
// start, is its peak, which a pass that went on from the old log's end would miss.
struct Replacement {
    const char* how;
    const char* actual;  // what replaced it: its last temperature
    const char* max;     // and its peak
};

void CheckReplaced(Session& s, const Replacement& r, bool (*replace)(Session&)) {
    bool done = WriteLog(s.Log(), LongLog("75,5", "46,5")) && s.Start(kSources);
    s.Expect("Max 1 of 300 readings, 75,5 the highest", "75,5", IfWritten(done, s.Max("1")));
    s.Actual("1");
    done = done && replace(s);
    if (!s.WaitUntilDue())
        return;
    s.Expect(std::string("Actual 1 after ") + r.how, r.actual, IfWritten(done, s.Actual("1")));
    s.Expect(std::string("Max 1 after ") + r.how + ", the new peak", r.max, IfWritten(done, s.Max("1")));
}

// 320 readings of other values: temperatures 30,0 to 39,0, but 91,0 in reading 100 and
// 33,5 in the last.
std::string RewrittenReadings() {
    std::string readings;
    for (int i = 0; i < 320; ++i) {
        std::string temperature = i == 100 ? "91,0" : i == 319 ? "33,5" : "3" + std::to_string(i % 10) + ",0";
        readings += Reading(1000 + i, temperature, "1100", "1.20", "900");
    }
    return readings;
}

bool CutAndWriteAgain(Session& s) {
    LogWriter writer;
    return writer.Open(s.Log(), kShareAll) && writer.CutTo(static_cast<long long>(Header().size())) &&
           writer.Append(RewrittenReadings());
}

bool MoveIn(Session& s, const std::string& log) {
    std::string other = s.File("-other.log");
    return WriteLog(other, log) && MoveFileExA(other.c_str(), s.Log().c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool MoveInSameSize(Session& s) {
    return MoveIn(s, LongLog("88,5", "46,5"));
}

bool MoveInGreater(Session& s) {
    return MoveIn(s, LongLog("88,5", "46,5") + Reading(300, "44,5", "1200", "1.35", "980"));
}

bool DeleteAndWriteAnew(Session& s) {
    return DeleteFileA(s.Log().c_str()) && WriteLog(s.Log(), Header() + RewrittenReadings());
}

}  // namespace

// Appends while the log is held as the monitor holds it, shared for reading and
// writing; a reading in two halves with a re-read between them.
void CheckAppends(Session& s) {
    LogWriter monitor;
    bool done = monitor.Create(s.Log(), kShareAll) &&
                monitor.Append(Header() + LowReadings(1, 200) + Reading(201, "41,0", "1200", "1.45", "990")) &&
                s.Start(kSources);
    s.Expect("Actual 1 of 201 readings, held open by the monitor", "41,0", IfWritten(done, s.Actual("1")));
    s.Expect("Max 3 of 201 readings, 1.45 the highest", "1.45", IfWritten(done, s.Max("3")));
    done = done && monitor.Append(Reading(202, "43,5", "1310", "1.30", "1000") + "13.12.26 18:41:00 203 44,0\xB0" "C ");
    if (!s.WaitUntilDue())
        return;
    s.Expect("Actual 1 after a reading and the half of one (up to its temperature) were appended", "44,0",
             IfWritten(done, s.Actual("1")));
    s.Expect("Actual 2 after that: the half reading has no clock yet", "1310", IfWritten(done, s.Actual("2")));
    s.Expect("Max 2 after that: 1310 the highest", "1310", IfWritten(done, s.Max("2")));
    done = done && monitor.Append("#1290MH #1.40Volt #1010_rpm\r\n");
    if (!s.WaitUntilDue())
        return;
    s.Expect("Actual 2 after the reading's second half", "1290", IfWritten(done, s.Actual("2")));
    s.Expect("Actual 4 after the reading's second half", "1010", IfWritten(done, s.Actual("4")));
    s.Expect("Max 1 after the reading's second half", "44,0", IfWritten(done, s.Max("1")));
    s.Expect("Max 3 after the reading's second half: 1.45 still the highest", "1.45", IfWritten(done, s.Max("3")));
    s.Expect("Max 4 after the reading's second half", "1010", IfWritten(done, s.Max("4")));
}

// A writer that holds the log open for writing and shares it for reading only.
void CheckSharedForReading(Session& s) {
    LogWriter writer;
    bool done = writer.Create(s.Log(), FILE_SHARE_READ) &&
                writer.Append(Header() + LowReadings(1, 20) + Reading(21, "41,0", "1200", "1.35", "980")) &&
                s.Start(kSources);
    s.Expect("Actual 1, a writer holding the log shared for reading only", "41,0", IfWritten(done, s.Actual("1")));
    done = done && writer.Append(Reading(22, "42,5", "1200", "1.35", "980"));
    if (!s.WaitUntilDue())
        return;
    s.Expect("Actual 1 after it appended a reading", "42,5", IfWritten(done, s.Actual("1")));
    s.Expect("Max 1 after it appended a reading", "42,5", IfWritten(done, s.Max("1")));
}

// A writer that holds the log open and shares it with no one, then closes it.
void CheckSharedWithNoOne(Session& s) {
    LogWriter writer;
    bool done = writer.Create(s.Log(), 0) && writer.Append(Header() + Reading(1, "41,0", "1200", "1.35", "980")) &&
                s.Start(kSources);
    s.Expect("Actual 1, a writer holding the log shared with no one", kOpenError, IfWritten(done, s.Actual("1")));
    s.Expect("Max 1, a writer holding the log shared with no one", kOpenError, IfWritten(done, s.Max("1")));
    writer.Close();
    if (!s.WaitUntilDue())
        return;
    s.Expect("Actual 1 after the writer closed it", "41,0", IfWritten(done, s.Actual("1")));
    s.Expect("Max 1 after the writer closed it", "41,0", IfWritten(done, s.Max("1")));
}

void CheckCutAndWrittenAgain(Session& s) {
    CheckReplaced(s, {"the log was cut to its header and 320 other readings written", "33,5", "91,0"},
                  CutAndWriteAgain);
}

void CheckMovedInOfSameSize(Session& s) {
    CheckReplaced(s, {"a log of the same size was moved in over it", "46,5", "88,5"}, MoveInSameSize);
}

void CheckMovedInGreater(Session& s) {
    CheckReplaced(s, {"a greater log was moved in over it", "44,5", "88,5"}, MoveInGreater);
}

void CheckDeletedAndWrittenAnew(Session& s) {
    CheckReplaced(s, {"the log was deleted and 320 other readings written anew", "33,5", "91,0"},
                  DeleteAndWriteAnew);
}

}  // namespace qxhost
