// The log as the plug-in will open it: whether it opens, and the shape of its lines.
#include "qxhost/log_file.h"

#include <windows.h>

#include <cstdio>

#include "qxhost/log_lines.h"

namespace qxhost {

void ShowLogFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        printf("  does not open (error %lu): the plug-in answers \"Error opening the file\"\n",
               static_cast<unsigned long>(GetLastError()));
        return;
    }
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        printf("  is not a file on disk: the plug-in answers \"Error opening the file\"\n");
    } else {
        printf("  opens; %lld bytes\n", static_cast<long long>(size.QuadPart));
        ShowLogLines(file, size.QuadPart);
    }
    CloseHandle(file);
}

}  // namespace qxhost
