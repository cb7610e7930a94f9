// watch: a live table of Actual and Max for the sources, and a note when the log stands still.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qxhost/commands.h"
#include "record/log_record.h"
#include "settings/monitor_settings.h"
#include "settings/registry_store_win32.h"

namespace qxhost {
namespace {

volatile LONG g_stop;

BOOL WINAPI OnCtrlC(DWORD) {
    g_stop = 1;
    return TRUE;
}

struct Screen {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    bool console = false;
    COORD home = {};

    Screen() {
        CONSOLE_SCREEN_BUFFER_INFO info;
        console = GetConsoleScreenBufferInfo(out, &info);
        if (console)
            home = info.dwCursorPosition;
    }
    // On a console the next table overwrites the last one; elsewhere it follows it.
    void Home() {
        fflush(stdout);
        if (console)
            SetConsoleCursorPosition(out, home);
    }
};

bool g_redrawInPlace;  // output is a console: each table overwrites the last one

// Prints one line of the table; in place, padded to cover a longer line it redraws.
void PrintRow(const char* head, const std::string* cells, const int* width, uint32_t shown) {
    std::string line = head;
    for (uint32_t i = 0; i < shown; ++i) {
        std::string cell = cells[i];
        cell.resize(cell.size() > static_cast<size_t>(width[i]) ? cell.size() : width[i], ' ');
        line += "  " + cell;
    }
    if (g_redrawInPlace && line.size() < 79)
        line.resize(79, ' ');
    printf("%s\n", line.c_str());
}

// How long a minute is, in milliseconds: QXHOST_MINUTE_MS makes it shorter for the tests.
ULONGLONG MinuteMs() {
    const char* set = getenv("QXHOST_MINUTE_MS");
    return set && atoi(set) > 0 ? static_cast<ULONGLONG>(atoi(set)) : 60000;
}

long long SizeOf(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// Whether the log grows, told from its size alone: under Wine a file's times do not
// mean what their names say.
struct GrowthWatch {
    const char* path;
    ULONGLONG minute = MinuteMs();
    bool started = false;
    long long size = 0;
    ULONGLONG since = 0;

    // The whole minutes for which the size has not changed, since the watch began.
    ULONGLONG StillMinutes() {
        long long now = SizeOf(path);
        ULONGLONG time = GetTickCount64();
        if (!started || now != size) {
            started = true;
            size = now;
            since = time;
        }
        return (time - since) / minute;
    }
};

// The value of every source that has one, as a table: the source names as column
// heads, a row for Actual and one for Max, and the time of the refresh.
void PrintTable(const Plugin& p, const settings::MonitorSettings& s, uint32_t shown, int round, int count,
                ULONGLONG stillMinutes) {
    std::string names[logvalues::kValueSources], actual[logvalues::kValueSources], max[logvalues::kValueSources];
    int width[logvalues::kValueSources];
    for (uint32_t n = 1; n <= shown; ++n) {
        char name[settings::kNameSize], number[12];
        snprintf(number, sizeof number, "%u", n);
        settings::FindSourceName(s, n, name, sizeof name);
        names[n - 1] = name;
        actual[n - 1] = p.Actual(number);
        max[n - 1] = p.Max(number);
        width[n - 1] = names[n - 1].size() > 8 ? static_cast<int>(names[n - 1].size()) : 8;
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    char time[16];
    snprintf(time, sizeof time, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    PrintRow(time, names, width, shown);
    PrintRow("Actual  ", actual, width, shown);
    PrintRow("Max     ", max, width, shown);
    std::string status = "(refresh " + std::to_string(round) +
                         (count ? " of " + std::to_string(count) + ")" : "; Ctrl-C ends)");
    PrintRow(status.c_str(), nullptr, width, 0);
    std::string note = "the log has not grown for " + std::to_string(stillMinutes) + " min: is the monitor running?";
    if (stillMinutes > 0 || g_redrawInPlace)  // in place, a blank line covers the last table's note
        PrintRow(stillMinutes > 0 ? note.c_str() : "", nullptr, width, 0);
    fflush(stdout);
}


}  // namespace

int Watch(const Plugin& p, int every, int count) {
    p.dllstartup(0, 0);
    settings::MonitorSettings s{};
    settings::RegistryStore store;  // the sources as the plug-in loads them
    settings::LoadSettings(s, store);
    uint32_t shown = s.sourceCount < logvalues::kValueSources ? s.sourceCount : logvalues::kValueSources;
    if (shown == 0)
        return Fail(kExitPlugin, "%s", "no sources to watch: check \"Sources\" with qxhost info");
    SetConsoleCtrlHandler(OnCtrlC, TRUE);
    Screen screen;
    g_redrawInPlace = screen.console;
    GrowthWatch growth{s.logPath};
    for (int round = 1; !g_stop && (count == 0 || round <= count); ++round) {
        screen.Home();
        PrintTable(p, s, shown, round, count, growth.StillMinutes());
        if (!screen.console && (count == 0 || round < count))
            printf("\n");
        for (int waited = 0; waited < every * 10 && !g_stop && (count == 0 || round < count); ++waited)
            Sleep(100);
    }
    return 0;
}

}  // namespace qxhost
