// The run's key and folder: made, redirected to, and removed; and those of ended runs.
#include "qxhost/run_place.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "settings/monitor_settings.h"

namespace qxhost {
namespace {

constexpr const char* kFolderPrefix = "QuintavoExtract selfcheck ";

uint64_t CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    // The FILETIME's two halves joined into one 64-bit count; 0 when the times cannot be read.
    return static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// The process id and its creation time in hex, such as 1234-abc, so a later process given the same
// id gets another name; RunHasEnded reads this form back.
std::string NameOfThisRun() {
    char name[48];
    snprintf(name, sizeof name, "%lu-%llx", GetCurrentProcessId(),
             static_cast<unsigned long long>(CreationTime(GetCurrentProcess())));
    return name;
}

// Whether the run of that name has ended: no process has its id, or the one that has
// it started at another time. A name of another form is no run's: it stays.
bool RunHasEnded(const char* name) {
    unsigned long id = 0;
    unsigned long long created = 0;
    char end = 0;
    // A name of this form fills id and created and leaves end untouched, so sscanf returns 2;
    // trailing text makes it 3, and a name that does not start so gives fewer.
    if (sscanf(name, "%lu-%llx%c", &id, &created, &end) != 2)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;  // another user's process says access denied
    // An exited process whose object is still held signals at once; a different creation time
    // means the id now belongs to a later process.
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || CreationTime(process) != created;
    CloseHandle(process);
    return ended;
}

void RemoveEndedRunKeys(HKEY runs) {
    char name[256];
    DWORD i = 0, size = sizeof name;
    while (RegEnumKeyExA(runs, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        // RegEnumKeyExA overwrites size with the name's length, so it is set back to the buffer's
        // size for the next call.
        size = sizeof name;
        if (!RunHasEnded(name) || RegDeleteTreeA(runs, name) != ERROR_SUCCESS)
            ++i;  // a key deleted moves the next one to i
    }
}

// Deletes only the files directly in folder; a subfolder, or a file that cannot be deleted, makes
// RemoveDirectoryA fail, and that is not reported.
void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

void RemoveEndedRunFolders(const std::string& base) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((base + "\\" + kFolderPrefix + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const char* name = found.cFileName + strlen(kFolderPrefix);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && RunHasEnded(name))
            RemoveFolder(base + "\\" + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

// The folder the run's folder goes in, without a closing backslash.
std::string BaseFolder(const char* base) {
    char full[MAX_PATH] = "";
    DWORD n = base ? GetFullPathNameA(base, sizeof full, full, nullptr) : GetTempPathA(sizeof full, full);
    // GetFullPathNameA and GetTempPathA return the needed size, larger than the buffer, when the
    // path does not fit, and 0 on failure; both cases leave folder empty, which MakeFolder
    // reports.
    std::string folder(full, n < sizeof full ? n : 0);
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

bool Said(const char* what, LONG error) {
    fprintf(stderr, "qxhost: %s (error %ld)\n", what, error);
    return false;
}

bool OpenKeys(RunPlace& place) {
    HKEY runs;
    // The key holding the runs is not volatile but each run's key is, so what a killed run left is
    // lost at the latest when the user's hive unloads, and sooner by RemoveEndedRunKeys.
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kRunsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &runs, nullptr);
    if (rc != ERROR_SUCCESS)
        return Said("cannot make the run's key under HKEY_CURRENT_USER", rc);
    RemoveEndedRunKeys(runs);
    rc = RegCreateKeyExA(runs, place.name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         &place.runKey, nullptr);
    RegCloseKey(runs);
    if (rc != ERROR_SUCCESS)
        return Said("cannot make the run's key under HKEY_CURRENT_USER", rc);
    rc = RegCreateKeyExA(place.runKey, settings::kMonitorKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &place.monitorKey, nullptr);
    if (rc != ERROR_SUCCESS)
        return Said("cannot make the monitor's key in the run's key", rc);
    // From here on a path this process opens under HKEY_LOCAL_MACHINE resolves under runKey, so
    // HKEY_LOCAL_MACHINE\settings::kMonitorKey reaches monitorKey and not the machine's key.
    rc = RegOverridePredefKey(HKEY_LOCAL_MACHINE, place.runKey);
    if (rc != ERROR_SUCCESS)
        return Said("cannot redirect HKEY_LOCAL_MACHINE to the run's key", rc);
    return true;
}

bool MakeFolder(RunPlace& place, const char* base) {
    std::string in = BaseFolder(base);
    DWORD attributes = in.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(in.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Said(("no folder " + std::string(base ? base : "%TEMP%")).c_str(), GetLastError());
    RemoveEndedRunFolders(in);
    place.folder = in + "\\" + kFolderPrefix + place.name;
    if (!CreateDirectoryA(place.folder.c_str(), nullptr)) {
        // The error is read before the clear, so the code reported is the one CreateDirectoryA
        // set.
        LONG error = GetLastError();
        // Cleared so that ClosePlace does not remove a folder of this name that this run did not
        // make.
        place.folder.clear();
        return Said(("cannot make a folder in " + in).c_str(), error);
    }
    return true;
}

}  // namespace

bool OpenPlace(RunPlace& place, const char* base) {
    // The name comes first because the key and the folder are both named from it; a failed
    // OpenKeys skips the folder.
    place.name = NameOfThisRun();
    return OpenKeys(place) && MakeFolder(place, base);
}

void ClosePlace(RunPlace& place) {
    // The redirection is undone first, a null key restoring the default mapping, before the keys
    // it pointed at are closed and deleted.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (place.monitorKey)
        RegCloseKey(place.monitorKey);
    if (place.runKey)
        RegCloseKey(place.runKey);
    place.monitorKey = place.runKey = nullptr;
    HKEY runs;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunsKey, 0, KEY_ALL_ACCESS, &runs) == ERROR_SUCCESS) {
        RegDeleteTreeA(runs, place.name.c_str());
        RegCloseKey(runs);
        RegDeleteKeyA(HKEY_CURRENT_USER, kRunsKey);  // fails, as it should, while another run's key is in it
    }
    if (!place.folder.empty())
        RemoveFolder(place.folder);
    place.folder.clear();
}

bool SetMonitorText(const RunPlace& place, const char* name, const std::string& text) {
    // The size counts the terminating null, as a REG_SZ value's data holds it.
    return RegSetValueExA(place.monitorKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace qxhost
