// f and g: figures and facts of this machine, told and not judged. f times the
// plug-in's passes over a large log beside a plain read of it; g says what the run's
// folder is on and whether a file's index tells files apart there, on which a pass that
// goes on from where the last one ended relies.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "qxhost/check_logs.h"
#include "qxhost/checks.h"

namespace qxhost {
namespace {

// Size of the timed log in MiB: WriteLargeLog appends its block of at least 1 MiB this many times
// after the header, so the file ends a little over 64 MiB.
constexpr int kLargeLogMiB = 64;

// Turns the performance counter into seconds by dividing ticks by ticks per second; only the
// difference between two calls means anything.
double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Fn>
double MillisecondsOf(Fn fn) {
    double start = Seconds();
    fn();
    return (Seconds() - start) * 1000;
}

// Formats up to two doubles into 96 characters, snprintf cutting anything longer; b defaults to 0
// for formats that use one figure.
std::string Figure(const char* format, double a, double b = 0) {
    char text[96];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

// Reads the whole file in blocks of 256 KiB, as plainly as a program can.
void ReadWhole(const std::string& path) {
    // Read and write sharing let the open succeed while WriteLargeLog's writer still holds the
    // log; if it fails, the loop never runs and nothing is read.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // The data is thrown away, since only the time counts; the loop ends at end of file, where got
    // is 0, or when ReadFile fails.
    std::vector<char> block(256 * 1024);
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) &&
           got > 0) {
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

// 64 MiB of readings whose values vary as a monitor's do, each source's own way.
bool WriteLargeLog(LogWriter& writer, const std::string& path) {
    std::string mib;
    // The moduli give each source its own period, so reading 25 holds 45,5, 1025, 1.35 and 925;
    // reading stops once the block reaches 1 << 20 bytes.
    for (int i = 0; mib.size() < (1u << 20); ++i)
        mib += Reading(i, std::to_string(40 + i % 20) + ",5", std::to_string(1000 + i % 300),
                       "1." + std::to_string(10 + i % 37), std::to_string(900 + i % 211));
    // The writer belongs to the caller and stays open after this returns, so TimeLargeLog can
    // append to the same handle later.
    bool written = writer.Create(path, FILE_SHARE_READ | FILE_SHARE_WRITE) && writer.Append(Header());
    for (int i = 0; written && i < kLargeLogMiB; ++i)
        written = writer.Append(mib);
    return written;
}

// known is false when the file would not open or tell its information; volume and index are then
// 0.
struct FileIndex {
    bool known;
    DWORD volume;
    uint64_t index;
};

FileIndex IndexOf(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!known)
        return {false, 0, 0};
    // Joins the two 32-bit halves, e.g. high 0x1 and low 0x2 give 0x0000000100000002.
    return {true, info.dwVolumeSerialNumber, static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

std::string Hex(const FileIndex& id) {
    char text[40];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id.index));
    return id.known ? text : "(not known)";
}

// Only the kinds worth a word get a suffix; fixed and unknown drives give "".
std::string DriveType(const char* root) {
    switch (GetDriveTypeA(root)) {
    case DRIVE_REMOVABLE: return ", a removable drive";
    case DRIVE_REMOTE: return ", a network drive";
    case DRIVE_CDROM: return ", an optical drive";
    case DRIVE_RAMDISK: return ", a RAM disk";
    default: return "";
    }
}

}  // namespace

void TimeLargeLog(Session& s) {
    LogWriter writer;
    if (!WriteLargeLog(writer, s.Log())) {
        s.Tell("a log of 64 MiB", "(could not be written in the folder)");
        return;
    }
    // The first, untimed read fills the cache, so every timed read and pass finds the file there.
    ReadWhole(s.Log());  // the file in the cache, as for the passes after it
    double loop = MillisecondsOf([&] { ReadWhole(s.Log()); });
    for (int again = 0; again < 2; ++again)  // the fastest of three: the least disturbed
        loop = std::min(loop, MillisecondsOf([&] { ReadWhole(s.Log()); }));
    if (!s.Start(kSources))
        return s.Tell("the plug-in's passes over 64 MiB", "(the plug-in did not start)");
    // The first calls after Start, which the lines told below call whole passes; the due calls
    // come after one appended reading and a wait.
    double actual = MillisecondsOf([&] { s.Actual("1"); });
    double max = MillisecondsOf([&] { s.Max("1"); });
    writer.Append(Reading(99999, "45,5", "1200", "1.35", "980"));
    // A false wait tells nothing, the loop's figure included.
    if (!s.WaitUntilDue())
        return;
    double actualDue = MillisecondsOf([&] { s.Actual("1"); });
    double maxDue = MillisecondsOf([&] { s.Max("1"); });
    s.Tell("a plain ReadFile loop over a log of 64 MiB", Figure("%.1f ms", loop));
    // E.g. a loop of 40 ms and an Actual of 60 ms show as 60.0 ms and 1.50 times.
    s.Tell("Actual's whole pass over it", Figure("%.1f ms (%.2f times the loop)", actual, actual / loop));
    s.Tell("Max's whole pass over it", Figure("%.1f ms (%.2f times Actual's)", max, max / actual));
    s.Tell("the due calls after one reading was appended", Figure("Actual %.2f ms, Max %.2f ms", actualDue, maxDue));
}

void TellFileSystem(Session& s) {
    std::string path = s.File("-index.log"), other = s.File("-index-other.log");
    char root[MAX_PATH] = "", name[MAX_PATH + 1] = "";
    DWORD serial = 0, longest = 0, flags = 0;
    // The && chain stops at the first failure, leaving known false and the volume line at "(the
    // volume does not say)".
    bool known = WriteLog(path, "a") && GetVolumePathNameA(path.c_str(), root, sizeof root) &&
                 GetVolumeInformationA(root, nullptr, 0, &serial, &longest, &flags, name, sizeof name);
    char volume[160];
    // The serial is shown as two groups of 16 bits, e.g. 0x1A2B3C4D as 1A2B-3C4D.
    snprintf(volume, sizeof volume, "%s%s, volume serial %04lX-%04lX", name, DriveType(root).c_str(),
             serial >> 16, serial & 0xFFFF);
    s.Tell(std::string("the run's folder is on ") + root, known ? volume : "(the volume does not say)");
    FileIndex first = IndexOf(path), second = IndexOf(path);
    s.Tell("a file's index on two opens",
           Hex(first) + (first.known && first.index == second.index ? ", the same" : ", then " + Hex(second)));
    // A file moved in over path gets its index read again: only if it differs can a pass keyed on
    // the index tell it from the file it replaced.
    bool moved = WriteLog(other, "b") && MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    FileIndex replaced = IndexOf(path);
    s.Tell("the index of a file moved in over it",
           !moved                       ? "(the move failed)"
           : replaced.index != first.index ? Hex(replaced) + ", another"
                                          : Hex(replaced) + ", the same: a pass could take it for the old file");
}

}  // namespace qxhost
