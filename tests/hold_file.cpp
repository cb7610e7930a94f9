// Holds a file open and shares it with no one, as a monitor that locks its log does,
// until a second file exists (or a minute has passed): hold_file PATH UNTIL.
// Says "held" once it holds PATH.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        printf("hold_file: %s does not open (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 50)
        Sleep(50);
    CloseHandle(file);
    return 0;
}
