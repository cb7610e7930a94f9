// A check's copy of the plug-in, its calls and waits, and its log writers.
#include "qxhost/check_session.h"

namespace qxhost {
namespace {

// Five seconds and a little more: the plug-in takes its time inside the call, after ours.
constexpr uint64_t kDueAfter = 51'000'000;

}  // namespace

uint64_t SystemNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Joins FILETIME's two halves into one 100 ns count, the same unit as kDueAfter (5.1 seconds).
    return static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

std::string Session::File(const char* suffix) const {
    return run_.place->folder + "\\" + check_ + suffix;
}

bool Session::Load() {
    // Unloading first lets a second Load replace the module rather than hold two.
    Unload();
    std::string copy = File(".dll");
    // The copy is made only once per session, and CopyFileA with FALSE overwrites a copy already
    // in the folder.
    if (!copied_ && !CopyFileA(run_.dll.c_str(), copy.c_str(), FALSE))
        return false;
    copied_ = true;
    if (LoadPlugin(copy.c_str(), plugin_) == 0)
        return true;
    Unload();  // loaded, but without the protocol's exports
    return false;
}

bool Session::Start(const std::string& sources) {
    if (!Load())
        return false;
    // The monitor's values in the run's place are shared by every check. The turn keeps another
    // check from rewriting them before this copy's dllstartup reads them.
    EnterCriticalSection(&run_.startTurn);
    bool written = SetMonitorText(*run_.place, "LogFilePath", Log()) && SetMonitorText(*run_.place, "Sources", sources);
    plugin_.dllstartup(0, 0);
    LeaveCriticalSection(&run_.startTurn);
    due_[0] = due_[1] = true;
    // The copy is started even when a value was not written; only the result reports that.
    return written;
}

void Session::Unload() {
    if (plugin_.module)
        FreeLibrary(plugin_.module);
    plugin_ = {};
}

std::string Session::Ask(int function, const char* parameter) {
    if (!plugin_.module)
        return "(the plug-in did not load)";
    const char* answer = (function == 0 ? plugin_.Actual : plugin_.Max)(parameter);
    // Only the first call after a due point records a time, taken after the call returns, so the
    // wait counts from no earlier than the plug-in's own re-read.
    if (due_[function])
        readAt_[function] = SystemNow();
    due_[function] = false;
    return answer ? answer : "(null)";
}

bool Session::WaitUntilDue() {
    // Waits from the later of the two re-reads; with neither recorded, both are zero and the wait
    // ends at once.
    uint64_t last = readAt_[0] > readAt_[1] ? readAt_[0] : readAt_[1];
    while (!Stopped() && SystemNow() < last + kDueAfter)
        Sleep(50);
    due_[0] = due_[1] = true;
    return !Stopped();
}

void Session::Expect(const std::string& done, const std::string& expected, const std::string& got) {
    lines.push_back({check_, done, expected, got, true});
}

void Session::Tell(const std::string& done, const std::string& got) {
    lines.push_back({check_, done, "", got, false});
}

bool LogWriter::Create(const std::string& path, DWORD share) {
    Close();
    file_ = CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, 0, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

bool LogWriter::Open(const std::string& path, DWORD share) {
    Close();
    file_ = CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

bool LogWriter::Append(const std::string& bytes) {
    LARGE_INTEGER zero = {};
    DWORD done = 0;
    // Seeking to the end before each write puts the bytes at the end wherever CutTo or another
    // writer left the pointer. A short write counts as a failure.
    return SetFilePointerEx(file_, zero, nullptr, FILE_END) &&
           WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
}

bool LogWriter::CutTo(long long size) {
    LARGE_INTEGER to;
    to.QuadPart = size;
    return SetFilePointerEx(file_, to, nullptr, FILE_BEGIN) && SetEndOfFile(file_);
}

void LogWriter::Close() {
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

bool WriteLog(const std::string& path, const std::string& bytes) {
    LogWriter writer;
    return writer.Create(path, FILE_SHARE_READ | FILE_SHARE_WRITE) && writer.Append(bytes);
}

}  // namespace qxhost
