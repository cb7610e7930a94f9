// The log as the plug-in will open it: whether it opens and, where it does not or is no
// file, why in words and what helps.
#include "qxhost/log_file.h"

#include <windows.h>
#include <winnetwk.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "qxhost/log_lines.h"

namespace qxhost {
namespace {

// The system's message for error, on one line, after ": "; "" when it has none.
std::string SystemMessage(DWORD error) {
    char text[512] = "";
    // Language 0 lets the system choose; length is 0 when there is no message, and a message that
    // filled the buffer is dropped too, so either case gives "".
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    std::string message(text, length < sizeof text ? length : 0);
    // Line breaks become spaces, then trailing spaces and periods go, e.g. "Access is denied.\r\n"
    // becomes ": Access is denied".
    for (char& c : message)
        c = c == '\r' || c == '\n' ? ' ' : c;
    while (!message.empty() && (message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "" : ": " + message;
}

// A path in the device namespace, \\.\ (or //./): a volume, a port, a pipe.
bool IsDevicePath(const char* path) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    // The && chain stops at the first mismatch, so a path shorter than four characters is never
    // read past its terminator.
    return separator(path[0]) && separator(path[1]) && path[2] == '.' && separator(path[3]);
}

// %NAME% in the path: nothing on the plug-in's way to the file expands it.
void ShowUnexpanded(const char* path) {
    // 32768 bytes is kept static, off the stack; ExpandEnvironmentStringsA returns the size it
    // needs, and a result longer than the buffer is skipped.
    static char expanded[32768];
    DWORD length = ExpandEnvironmentStringsA(path, expanded, sizeof expanded);
    // Reported only for a path with a % sign whose expansion succeeded and changed it.
    if (!strchr(path, '%') || length == 0 || length > sizeof expanded || strcmp(expanded, path) == 0)
        return;
    printf("  the plug-in does not expand %%NAME%% in the path: it opens it as written, %% signs and all.\n"
           "  For qxhost's user it would expand to \"%s\" (the host's user may differ):\n"
           "  write the full path into LogFilePath\n",
           expanded);
}

// The drive letter of path: a network drive belongs to the logon that mapped it.
void ShowDrive(const char* path, bool opened) {
    // Only paths beginning with a drive letter and ':' are looked at; UNC and relative paths
    // return at once.
    if (!isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':')
        return;
    std::string drive(path, 2);
    UINT type = GetDriveTypeA((drive + "\\").c_str());
    if (type == DRIVE_REMOTE) {
        char share[MAX_PATH] = "";
        DWORD size = sizeof share;
        // The share replaces the letter and the rest of the path is kept, e.g. Z:\logs\a.log on
        // \\srv\data gives \\srv\data\logs\a.log.
        std::string unc = WNetGetConnectionA(drive.c_str(), share, &size) == NO_ERROR
                              ? std::string(share).append(path + 2)
                              : std::string("\\\\server\\share\\... (Windows does not say which share here)");
        printf("  %s is a network drive. A drive letter belongs to the logon that mapped it: a host run as\n"
               "  administrator (or as another user, or as a service) may not see %s. The UNC path works for\n"
               "  all of them: %s\n",
               drive.c_str(), drive.c_str(), unc.c_str());
    } else if (type == DRIVE_NO_ROOT_DIR && !opened) {
        printf("  there is no drive %s here. If it is a network drive mapped in another logon (by the user while\n"
               "  this runs as administrator, or the other way round), this logon does not see it: write its\n"
               "  UNC path (\\\\server\\share\\...) into LogFilePath\n",
               drive.c_str());
    }
}

void ShowWhyNotOpen(const char* path, DWORD error) {
    printf("  does not open (error %lu%s): the plug-in answers \"Error opening the file\"\n",
           static_cast<unsigned long>(error), SystemMessage(error).c_str());
    // Checked in order: the sharing error first, then a folder, then a long path; at most one
    // explanation is printed.
    DWORD attributes = GetFileAttributesA(path);
    unsigned long length = static_cast<unsigned long>(strlen(path));
    if (error == ERROR_SHARING_VIOLATION)
        printf("  another program holds the log open and lets no one else read it: the monitor, if it opens\n"
               "  its log without read sharing. Nothing reads the log while it does\n");
    else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        printf("  it is a folder: LogFilePath names the log file itself\n");
    else if (length >= MAX_PATH)
        printf("  the path is %lu characters long: a program opens a path of 260 characters or more only where\n"
               "  long paths are enabled (Windows 10 1607 and later) and it says it handles them; a shorter\n"
               "  path helps\n",
               length);
}

}  // namespace

// Order matters: the %NAME% note comes first, device paths stop before any open, and only a disk
// file that opened is scanned for lines.
void ShowLogFile(const char* path) {
    ShowUnexpanded(path);
    if (IsDevicePath(path)) {
        printf("  \\\\.\\ names a device (a volume, a port, a pipe), not a log file: qxhost does not open it.\n"
               "  LogFilePath names the log file itself\n");
        return;
    }
    // Read and write sharing let a writer that shares for writing keep the log open while it is
    // read.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        ShowWhyNotOpen(path, error);
        ShowDrive(path, false);
        return;
    }
    // size stays 0 if GetFileSizeEx fails; it sets the progress total and is printed only for disk
    // files.
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    // Pipes and devices open but are not scanned; only FILE_TYPE_DISK goes on to ShowLogLines.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        printf("  is not a file on disk (a device or a pipe): the plug-in answers \"Error opening the file\"\n");
    } else {
        printf("  opens; %lld bytes\n", static_cast<long long>(size.QuadPart));
        ShowDrive(path, true);
        ShowLogLines(file, size.QuadPart);
    }
    CloseHandle(file);
}

}  // namespace qxhost
