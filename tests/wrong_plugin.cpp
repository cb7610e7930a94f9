// A plug-in of the tests' own for selfcheck_test: the protocol's exports, answered
// plainly (the log read with stdio at each re-read), and wrong in the one way that
// the environment variable QX_WRONG names, so that the test sees which of selfcheck's
// checks finds it:
//   never-rereads          reads the log at its first call and never again
//   max-keeps-last         Max answers the last value, not the highest
//   max-by-text            Max ranks values as text
//   resumes-over-replaced  a re-read goes on from where the last ended whenever the log is not smaller
//   machine-key            undoes the redirection of HKEY_LOCAL_MACHINE and reads the machine's key
//   strict-number          a source number is digits alone
//   opens-for-writing      opens the log for reading and writing
//   sticky-error           once the log did not open, it answers so for good
// Without QX_WRONG it answers as the plug-in does, as far as selfcheck's logs go.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define EXPORT extern "C" __declspec(dllexport)

namespace {

struct Values {  // one value function's
    ULONGLONG lastRead = 0;  // ms; 0: never
    long mark = 0;           // where the last whole record that a re-read found ended
    bool failed = false;
    char last[4][20] = {}, max[4][20] = {};
};

char g_fault[32], g_path[1024];
int g_sources;
Values g_actual, g_max;

bool Fault(const char* name) {
    return strcmp(g_fault, name) == 0;
}

ULONGLONG NowMs() {
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000;
}

bool IsNumber(const char* s) {
    s += *s == '+' || *s == '-';
    const char* digits = s;
    while (isdigit(static_cast<unsigned char>(*s)))
        ++s;
    if (s == digits)
        return false;
    if (*s == '.' || *s == ',')
        for (++s; isdigit(static_cast<unsigned char>(*s));)
            ++s;
    return *s == '\0';
}

double NumberOf(const char* s) {
    char copy[20];
    lstrcpynA(copy, s, sizeof copy);
    if (char* comma = strchr(copy, ','))
        *comma = '.';
    return atof(copy);
}

bool Above(const char* value, const char* max) {
    if (!*max || Fault("max-keeps-last"))
        return true;
    if (Fault("max-by-text") || IsNumber(value) != IsNumber(max))
        return Fault("max-by-text") ? strcmp(value, max) > 0 : IsNumber(value);
    return IsNumber(value) ? NumberOf(value) > NumberOf(max) : strcmp(value, max) > 0;
}

// Source 1 drops its last 2 characters, source 2 its first and last 2, sources 3 and 4
// their first and last 4.
void Take(Values& v, int source, const char* field) {
    int front = source == 1 ? 0 : 1, back = source <= 2 ? 2 : 4;
    int length = static_cast<int>(strlen(field)) - front - back;
    char value[20] = "";
    if (length > 0)
        memcpy(value, field + front, length);
    strcpy(v.last[source - 1], value);
    if (Above(value, v.max[source - 1]))
        strcpy(v.max[source - 1], value);
}

void Pass(Values& v) {
    FILE* f = fopen(g_path, Fault("opens-for-writing") ? "r+b" : "rb");
    v.failed = f == nullptr;
    if (!f)
        return;
    fseek(f, 0, SEEK_END);
    long from = Fault("resumes-over-replaced") && ftell(f) >= v.mark ? v.mark : 0;
    fseek(f, from, SEEK_SET);
    int lines = from ? 3 : 0, field = 0, length = 0, c;
    long at = from;
    char text[20];
    while ((c = fgetc(f)) != EOF && c != 0x1A) {
        ++at;
        if (lines < 3) {
            lines += c == '\n';
        } else if (!strchr(" \t\n\v\f\r", c)) {
            text[length < 19 ? length++ : 19] = static_cast<char>(c);
        } else if (length > 0) {
            text[length < 19 ? length : 19] = '\0';
            if (field >= 3)
                Take(v, field - 2, text);
            length = 0;
            field = (field + 1) % 7;
            v.mark = field == 0 ? at : v.mark;
        }
    }
    fclose(f);
}

int SourceNumber(const char* text) {
    if (Fault("strict-number") && (!*text || strspn(text, "0123456789") != strlen(text)))
        return 0;
    long long n = _atoi64(text);
    return n >= 1 && n <= g_sources && n <= 4 ? static_cast<int>(n) : 0;
}

const char* Answer(Values& v, const char* text, bool max) {
    int n = SourceNumber(text);
    if (n == 0)
        return "Invalid parameter";
    ULONGLONG now = NowMs();
    bool due = v.lastRead == 0 || (now - v.lastRead >= 5000 && !Fault("never-rereads"));
    if (due && !(v.failed && Fault("sticky-error"))) {
        v.lastRead = now;
        Pass(v);
    }
    if (v.failed)
        return "Error opening the file";
    return max ? v.max[n - 1] : v.last[n - 1];
}

void LoadSettings() {
    if (Fault("machine-key"))
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    char sources[1024] = "";
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvendal\\Quintavo\\Monitoring", 0, KEY_READ, &key) == 0) {
        DWORD size = sizeof g_path - 1;
        RegQueryValueExA(key, "LogFilePath", nullptr, nullptr, reinterpret_cast<BYTE*>(g_path), &size);
        size = sizeof sources - 1;
        RegQueryValueExA(key, "Sources", nullptr, nullptr, reinterpret_cast<BYTE*>(sources), &size);
        RegCloseKey(key);
    }
    for (const char* c = sources; *c; ++c)
        g_sources += *c == '+';
}

}  // namespace

EXPORT int32_t __stdcall dllstartup(int32_t, int32_t) {
    const char* fault = getenv("QX_WRONG");
    lstrcpynA(g_fault, fault ? fault : "", sizeof g_fault);
    LoadSettings();
    return 41;
}
EXPORT int32_t __stdcall dllshutdown(int32_t) { return 0; }
EXPORT const char* __stdcall init() { return "Actual|Max"; }
EXPORT const char* __stdcall getparam(int32_t) { return "Source|"; }
EXPORT const char* __stdcall getinfo(uint32_t index) { return index == 0 ? "Wrong plug-in of the tests" : ""; }
EXPORT int32_t __stdcall configure() { return 0; }
EXPORT const char* __stdcall Actual(const char* source) { return Answer(g_actual, source, false); }
EXPORT const char* __stdcall Max(const char* source) { return Answer(g_max, source, true); }
