// selfcheck: the plug-in proved on this machine through its exports, with a registry
// key and logs of the run's own. Each check runs on a thread and a copy of the plug-in
// of its own, so that their waits for the five-second rule overlap; the lines are
// printed in the checks' order.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qxhost/checks.h"
#include "qxhost/commands.h"

namespace qxhost {
namespace {

volatile LONG g_stopped;  // set by Ctrl-C; read through Stopped()

// Runs on a thread the system starts for the signal, hence the interlocked write; returning TRUE
// keeps the process alive, so the checks see Stopped() and Selfcheck still reaches ClosePlace.
BOOL WINAPI OnStop(DWORD) {
    InterlockedExchange(&g_stopped, 1);
    return TRUE;
}

struct CheckJob {
    const char* check;
    void (*run)(Session&);
    bool quick;  // run by --quick too
};

// This order is the order the lines are printed in; f alone is left out by --quick, so a quick run
// has ten checks.
const CheckJob kJobs[] = {
    {"a", CheckLogAsWritten, true},       {"b", CheckAppends, true},
    {"c1", CheckSharedForReading, true},  {"c2", CheckSharedWithNoOne, true},
    {"d1", CheckCutAndWrittenAgain, true}, {"d2", CheckMovedInOfSameSize, true},
    {"d3", CheckMovedInGreater, true},    {"d4", CheckDeletedAndWrittenAnew, true},
    {"e", CheckSourcesAndNumbers, true},  {"f", TimeLargeLog, false},
    {"g", TellFileSystem, true},
};

struct JobThread {
    CheckRun* run;
    const CheckJob* job;
    CheckLines lines;
    HANDLE thread = nullptr;
};

// Each thread's Session loads its own copy of the plug-in; the lines go into the JobThread, which
// the main thread reads only after the thread has ended.
DWORD WINAPI RunJob(void* arg) {
    auto* t = static_cast<JobThread*>(arg);
    Session s(*t->run, t->job->check);
    t->job->run(s);
    s.Unload();
    t->lines = std::move(s.lines);
    return 0;
}

std::string WindowsVersion() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    using WineVersionFn = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto getVersion = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    // wine_get_version is looked up in ntdll; when found, it marks a run under Wine and its
    // version is added.
    auto wine = reinterpret_cast<WineVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = sizeof v;
    char text[64] = "Windows of a version not known";
    if (getVersion && getVersion(&v) == 0)
        snprintf(text, sizeof text, "Windows %lu.%lu.%lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    BOOL wow64 = FALSE;
    // wow64 is TRUE only for a 32-bit process on 64-bit Windows, so a 64-bit build, whose bits the
    // header prints anyway, gets no suffix.
    IsWow64Process(GetCurrentProcess(), &wow64);
    return text + std::string(wow64 ? " (64-bit)" : "") + (wine ? std::string(", Wine ") + wine() : "");
}

bool PrintHeader(CheckRun& run, bool quick) {
    // A Session of its own loads a copy of the plug-in to read getinfo 0 and 2; a load that fails
    // ends the selfcheck with kExitPlugin.
    Session about(run, "plugin");
    if (!about.Load())
        return false;
    const Plugin& p = about.Loaded();
    printf("qxhost selfcheck of %s\n", run.dll.c_str());
    printf("  %s %s, %d-bit build, on %s\n", p.getinfo(0), p.getinfo(2), static_cast<int>(sizeof(void*) * 8),
           WindowsVersion().c_str());
    printf("  HKEY_LOCAL_MACHINE is HKEY_CURRENT_USER\\%s\\%s for this run; its logs are in %s\n", kRunsKey,
           run.place->name.c_str(), run.place->folder.c_str());
    printf("  %s; a line a check: what was done, the answer expected and the answer given (about %d s)\n",
           quick ? "quick: no timing of a large log" : "every check", quick ? 11 : 15);
    fflush(stdout);
    return true;
}

void PrintLine(const CheckLine& line) {
    // A line that is not judged only tells something and counts neither as passed nor as failed.
    if (!line.judged)
        printf("%-3s %s: %s\n", line.check.c_str(), line.done.c_str(), line.got.c_str());
    else
        printf("%-3s %s: expected \"%s\", got \"%s\"  %s\n", line.check.c_str(), line.done.c_str(),
               line.expected.c_str(), line.got.c_str(), line.Passed() ? "ok" : "FAIL");
}

int RunChecks(CheckRun& run, bool quick) {
    std::vector<JobThread> jobs;
    // The vector is filled before any thread starts, since each thread keeps a pointer to its
    // element and a push_back that grows the vector would move them.
    for (const CheckJob& job : kJobs)
        if (!quick || job.quick)
            jobs.push_back({&run, &job, {}});
    for (JobThread& t : jobs)
        t.thread = CreateThread(nullptr, 0, RunJob, &t, 0, nullptr);
    int passed = 0, failed = 0;
    // Threads are joined in kJobs order, so lines come out in the checks' order whichever thread
    // ends first.
    for (JobThread& t : jobs) {
        if (t.thread) {
            WaitForSingleObject(t.thread, INFINITE);
            CloseHandle(t.thread);
        } else {
            // A job whose thread could not be made runs here, on this thread, in its turn.
            RunJob(&t);
        }
        for (const CheckLine& line : t.lines) {
            PrintLine(line);
            if (line.judged)
                ++(line.Passed() ? passed : failed);
        }
        fflush(stdout);
    }
    if (Stopped())
        printf("stopped by Ctrl-C: the checks after the last line did not end\n");
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && !Stopped() ? 0 : kExitChecksFailed;
}

std::string FullPath(const char* path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    // Falls back to path as given when the full path fails or does not fit.
    return n > 0 && n < sizeof full ? full : path;
}

}  // namespace

bool Stopped() {
    return g_stopped != 0;
}

int Selfcheck(const char* dll, const char* folder, bool quick) {
    if (GetFileAttributesA(dll) == INVALID_FILE_ATTRIBUTES)
        return Fail(kExitPlugin, "%s: no such file", dll);
    SetConsoleCtrlHandler(OnStop, TRUE);
    RunPlace place;
    CheckRun run{FullPath(dll), &place, {}};
    // startTurn is made before any Session exists and deleted only after RunChecks has joined
    // every thread.
    InitializeCriticalSection(&run.startTurn);
    int status = kExitPlugin;
    if (OpenPlace(place, folder))
        status = PrintHeader(run, quick) ? RunChecks(run, quick) : kExitPlugin;
    // Called even when OpenPlace failed, to undo whatever part of the key, redirection and folder
    // it made.
    ClosePlace(place);
    DeleteCriticalSection(&run.startTurn);
    return status;
}

}  // namespace qxhost
