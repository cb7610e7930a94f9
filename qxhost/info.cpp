// info: the file loaded, what the plug-in says of itself, and what it will read: the
// monitor's registry values, the sources and the log.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qxhost/commands.h"
#include "qxhost/log_file.h"
#include "record/log_record.h"
#include "settings/monitor_settings.h"
#include "settings/registry_store_win32.h"

namespace qxhost {
namespace {

// found is false when the value could not be read; tooLong when it did not fit, its text then "".
struct RegistryText {
    bool found;
    bool tooLong;  // longer than the plug-in's buffer: it keeps what it read before
    DWORD type;
    std::string text;
};

RegistryText QueryText(HKEY key, const char* name) {
    // The buffer is one byte longer than the size passed, so a value filling all kTextSize bytes
    // without a terminator still gets one on the line that cuts it.
    char buf[settings::kTextSize + 1] = "";
    DWORD size = settings::kTextSize, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    // ERROR_MORE_DATA counts as found but too long, the state ShowValue reports as the plug-in
    // keeping what it read before.
    if (rc == ERROR_MORE_DATA)
        return {true, true, type, ""};
    if (rc != ERROR_SUCCESS)
        return {false, false, 0, ""};
    // size comes back in bytes, often with the terminator counted; capping it at kTextSize keeps
    // the write inside buf.
    buf[size < settings::kTextSize ? size : settings::kTextSize] = '\0';
    return {true, false, type, buf};
}

void ShowValue(const char* name, const RegistryText& v) {
    // The type note is printed only for a value found and not too long.
    const char* type = v.type == REG_SZ          ? ""
                       : v.type == REG_EXPAND_SZ ? "  (REG_EXPAND_SZ: the plug-in reads it as written, unexpanded)"
                                                 : "  (not a REG_SZ value)";
    if (!v.found)
        printf("  %-12s missing\n", name);
    else if (v.tooLong)
        printf("  %-12s (longer than 1023 characters: the plug-in keeps what it read before, if anything)\n", name);
    else
        printf("  %-12s \"%s\"%s\n", name, v.text.c_str(), type);
}

// Which registry view the plug-in finds the key in: this host is of the plug-in's
// kind, so its own view is the plug-in's.
void ShowView(settings::KeyView view) {
    using settings::KeyView;
    using settings::RegistryStore;
    if (view == KeyView::kOwn)
        printf("  found in the %d-bit view, the plug-in's own\n", RegistryStore::Bits(view));
    else if (view == KeyView::kOther)
        printf("  found in the %d-bit view (the plug-in's own view is the %d-bit one)\n", RegistryStore::Bits(view),
               RegistryStore::Bits(KeyView::kOwn));
    else
        printf("  the key is missing in the %d-bit view (the plug-in's own) and in the %d-bit view:"
               " no sources, every value is \"Invalid parameter\"\n"
               "  (64-bit programs and regedit show the 32-bit view under HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node)\n",
               RegistryStore::Bits(KeyView::kOwn), RegistryStore::Bits(KeyView::kOther));
}

void ShowMonitorSettings() {
    printf("Monitor settings: HKEY_LOCAL_MACHINE\\%s\n", settings::kMonitorKey);
    settings::RegistryStore store;
    settings::KeyView view = settings::OpenMonitorKey(store);
    ShowView(view);
    if (view == settings::KeyView::kNone)
        return;
    // Both values are read before the key is closed; they are copied into std::string, so nothing
    // refers to the key afterwards.
    HKEY key = static_cast<HKEY>(store.Handle());
    RegistryText path = QueryText(key, settings::kLogPathValue);
    RegistryText sources = QueryText(key, settings::kSourcesValue);
    store.Close();
    ShowValue(settings::kLogPathValue, path);
    ShowValue(settings::kSourcesValue, sources);

    // The sources are split by the same settings code the plug-in links, starting from zeroed
    // settings; lstrcpynA cuts the text to sourcesText and terminates it, and a missing or
    // too-long value gives "".
    settings::MonitorSettings s{};
    lstrcpynA(s.sourcesText, sources.text.c_str(), sizeof s.sourcesText);
    settings::SplitSources(s);
    printf("Sources: %u\n", s.sourceCount);
    for (uint32_t n = 1; n <= s.sourceCount; ++n) {
        char name[settings::kNameSize];
        settings::FindSourceName(s, n, name, sizeof name);
        // Numbers above kValueSources are listed but flagged, as they get no value.
        printf("  %u : %s%s\n", n, name, n > logvalues::kValueSources ? "  (no value: only sources 1 to 4 have one)" : "");
    }
    // With no usable path, nothing is opened and ShowLogFile is skipped.
    if (!path.found || path.tooLong) {
        printf("Log file: (none)\n  none the plug-in reads: it keeps the path it read before, if any, or answers"
               " \"Error opening the file\"\n");
        return;
    }
    printf("Log file: %s\n", path.text.c_str());
    ShowLogFile(path.text.c_str());
}

// The file this host loaded, and what its version resource says (the Details tab).
void ShowFileVersion(HMODULE module) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    printf("File: %s\n", path);
    // A size of 0 means no version resource; the check below handles it before block is used.
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    char* description = nullptr;
    UINT got = 0;
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &got) || got < sizeof *fixed) {
        printf("  no version resource\n");
        return;
    }
    WORD* language = nullptr;  // the first translation: language, code page
    char query[64];
    // Translation holds pairs of WORDs, so at least 4 bytes mean one language and code page to
    // build the FileDescription query from.
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&language), &got) &&
        got >= 4) {
        snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileDescription", language[0], language[1]);
        VerQueryValueA(block.data(), query, reinterpret_cast<void**>(&description), &got);
    }
    // description stays null when no translation or description was found, and prints as "".
    printf("  file version %u.%u.%u.%u, \"%s\"\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
           HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS), description ? description : "");
}

}  // namespace

// Prints getinfo 0 to 6, init, getparam 0 and what dllstartup(0, 0) returns, then the settings;
// always returns 0.
int Info(const Plugin& p) {
    ShowFileVersion(p.module);
    printf("Plug-in: %s, version %s, dated %s and %s\n", p.getinfo(0), p.getinfo(2), p.getinfo(3), p.getinfo(4));
    printf("  by %s, %s, %s\n", p.getinfo(1), p.getinfo(5), p.getinfo(6));
    printf("  functions \"%s\", parameters \"%s\"\n", p.init(), p.getparam(0));
    printf("  dllstartup returned %d\n", p.dllstartup(0, 0));
    ShowMonitorSettings();
    return 0;
}

}  // namespace qxhost
