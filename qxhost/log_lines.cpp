// The shape of the log's lines: qxhost reads the log itself, block by block, and tells
// how many fields its lines hold and what that does to the plug-in's records.
#include "qxhost/log_lines.h"

#include <cstdio>
#include <string>

#include "qxhost/log_shape.h"
#include "record/log_record.h"

namespace qxhost {
namespace {

// One number when fewest equals most, e.g. 7 and 7 give "7", 5 and 9 give "5 to 9".
std::string CountText(const LineCounts& s) {
    char counts[32];
    snprintf(counts, sizeof counts, s.fewest == s.most ? "%lld" : "%lld to %lld", s.fewest, s.most);
    return counts;
}

using logvalues::kFieldCount;

// A last line count of kFieldCount means only moving the log aside helps; above it the monitor
// logs too many sensors, below it too few.
void ShowAdvice(long long lastCount) {
    if (lastCount == kFieldCount)
        printf("  a new log (the monitor writing anew, this one moved away) lines up again\n");
    else
        printf("  the monitor should log %s, so that each line holds the seven fields of one record\n",
               lastCount > kFieldCount ? "at most four sensors" : "four sensors");
}

void ShowShapeChange(const LogShape& s) {
    printf("  lines of %lld fields up to line %lld; from line %lld (byte offset %lld) on, lines of %s fields",
           s.firstCount, s.changeLine - 1, s.changeLine, s.changeOffset, CountText(s.fromChange).c_str());
    if (s.fromChange.fewest != s.fromChange.most)
        printf(" (line %lld holds %lld fields)", s.changeLine, s.changeCount);
    printf("\n");
    // Lined up means the last line starts a group, field 0, and holds kFieldCount fields; the
    // message counts fields from 1.
    bool linedUp = s.lastLineField == 0 && s.lastCount == kFieldCount;
    if (linedUp) {
        printf("  at the end of the log the plug-in's groups of seven fields line up with the lines: Actual's"
               " values are right (Max's may still come from shifted ones)\n");
        return;
    }
    printf("  at the end of the log the plug-in's groups of seven fields do not line up with the lines (the last"
           " line begins at field %d of a group): its values shift\n", s.lastLineField + 1);
    ShowAdvice(s.lastCount);
}

// Cases in order: no data lines, a change of shape somewhere, one constant count that fits, one
// constant count that does not.
void ShowLineShape(const LogShape& s) {
    if (s.all.lines == 0) {
        printf("  no data line yet\n");
    } else if (s.changeLine != 0) {
        ShowShapeChange(s);
    } else if (s.firstCount == kFieldCount) {
        printf("  lines of %d fields: one record a line, as the plug-in reads them\n", kFieldCount);
    } else {
        printf("  lines of %lld fields: the plug-in takes every seven fields as a record, whatever the lines, so its"
               " values shift\n", s.firstCount);
        ShowAdvice(s.firstCount);
    }
}

// One static block, shared by every call, so the scan buffer does not sit on the stack.
char g_block[kScanBlockSize];

// A line on stderr each second once the read has taken more than one.
struct Progress {
    // Timing starts when the Progress is made, just before the first read.
    ULONGLONG start = GetTickCount64(), shown = 0;

    void Show(long long done, long long size) {
        ULONGLONG now = GetTickCount64();
        // Silent for the first second and then at most one line a second; the '\r' lets each line
        // overwrite the last.
        if (now - start < 1000 || now - shown < 1000)
            return;
        shown = now;
        fprintf(stderr, "qxhost: reading the log: %lld of %lld MiB\r", done >> 20, size >> 20);
    }
    void End() {
        // A newline only when a progress line was shown, so the next output starts on a line of
        // its own.
        if (shown)
            fprintf(stderr, "\n");
    }
};

}  // namespace

// Reads the whole log itself: through the plug-in it would change the plug-in's state.
void ShowLogLines(HANDLE file, long long size) {
    LineScan scan;
    Progress progress;
    long long done = 0;
    DWORD got = 0;
    BOOL read = TRUE;
    // The loop stops when the scan says it has ended, when ReadFile fails or when it reads 0 bytes
    // at end of file.
    while (!scan.Ended() && (read = ReadFile(file, g_block, static_cast<DWORD>(kScanBlockSize), &got, nullptr)) && got > 0) {
        scan.Feed(g_block, got);
        done += got;
        progress.Show(done, size);
    }
    // The error is taken before progress.End, whose fprintf could change the last error.
    unsigned long error = read ? 0 : GetLastError();
    progress.End();
    if (!read)
        printf("  its lines do not read past byte %lld (error %lu)\n", done, error);
    else
        ShowLineShape(scan.Shape());
}

}  // namespace qxhost
