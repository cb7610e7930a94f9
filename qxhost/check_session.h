// What a check of selfcheck works with: a copy of the plug-in of its own (a module's
// state is its own, so that the checks' waits overlap), its files in the run's folder,
// and the lines it reports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qxhost/plugin.h"
#include "qxhost/run_place.h"

namespace qxhost {

// What the checks of a run share: the plug-in they copy, the run's place, and the turn
// to write the monitor's values and start a copy with them.
struct CheckRun {
    std::string dll;  // full path
    RunPlace* place;
    CRITICAL_SECTION startTurn;
};

// One line of the report. A line that is not judged only tells (figures, the file system).
struct CheckLine {
    std::string check, done, expected, got;
    bool judged = true;
    bool Passed() const { return !judged || expected == got; }
};
using CheckLines = std::vector<CheckLine>;

// Set by Ctrl-C: every wait ends, and the run cleans up.
bool Stopped();

class Session {
public:
    Session(CheckRun& run, const char* check) : run_(run), check_(check) {}
    ~Session() { Unload(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& Check() const { return check_; }
    // A file of the check's own in the run's folder: the check's name and suffix.
    std::string File(const char* suffix) const;
    std::string Log() const { return File(".log"); }

    // Copies the plug-in (the first time) and loads the copy afresh; false when it does not load.
    bool Load();
    // Loads the copy and starts it as a host does, with the monitor's key naming the
    // check's log and these sources; false when it does not load.
    bool Start(const std::string& sources);
    void Unload();
    const Plugin& Loaded() const { return plugin_; }

    std::string Actual(const char* parameter) { return Ask(0, parameter); }
    std::string Max(const char* parameter) { return Ask(1, parameter); }
    // Waits until each value function is due to re-read (five seconds after its last
    // re-read); false when the run was stopped.
    bool WaitUntilDue();

    void Expect(const std::string& done, const std::string& expected, const std::string& got);
    void Tell(const std::string& done, const std::string& got);
    CheckLines lines;

private:
    std::string Ask(int function, const char* parameter);

    CheckRun& run_;
    std::string check_;
    Plugin plugin_ = {};
    bool copied_ = false;
    bool due_[2] = {true, true};  // the next call of Actual, of Max, re-reads
    uint64_t readAt_[2] = {};     // when each last re-read, as good as this side knows
};

// A log as a writer holds it: opened with the sharing the writer gives others.
class LogWriter {
public:
    ~LogWriter() { Close(); }
    bool Create(const std::string& path, DWORD share);
    bool Open(const std::string& path, DWORD share);
    bool Append(const std::string& bytes);
    bool CutTo(long long size);
    void Close();

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Writes a whole log and closes it.
bool WriteLog(const std::string& path, const std::string& bytes);

// The system time in 100 ns units, the clock the plug-in's five-second rule runs by.
uint64_t SystemNow();

}  // namespace qxhost
