// What a selfcheck run owns on this machine, both named for the run: a volatile registry
// key under HKEY_CURRENT_USER, to which HKEY_LOCAL_MACHINE is redirected for this
// process alone, and a folder for its logs. What a run that was killed left is removed
// by the next.
#pragma once

#include <windows.h>

#include <string>

namespace qxhost {

// The key that holds the runs' keys, under HKEY_CURRENT_USER.
inline constexpr const char* kRunsKey = "Software\\QuintavoExtract selfcheck";

struct RunPlace {
    std::string name;           // "<process id>-<the process's creation time>"
    HKEY runKey = nullptr;      // HKEY_CURRENT_USER\<kRunsKey>\<name>
    HKEY monitorKey = nullptr;  // the monitor's key under it
    std::string folder;         // <base>\QuintavoExtract selfcheck <name>
};

// Removes what ended runs left, makes the key and the folder (in base, or in the
// temporary folder when base is null) and redirects HKEY_LOCAL_MACHINE to the key.
// Says on stderr what failed and returns false; ClosePlace undoes what was done.
bool OpenPlace(RunPlace& place, const char* base);

// Undoes the redirection and removes the key and the folder with every file in it.
void ClosePlace(RunPlace& place);

// Writes a text value of the monitor's key, the run's own copy: never the machine's.
bool SetMonitorText(const RunPlace& place, const char* name, const std::string& text);

}  // namespace qxhost
