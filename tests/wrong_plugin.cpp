// A plug-in of the tests' own for selfcheck_test: the protocol's exports answered
// plainly (the log read with stdio at each re-read), right as far as selfcheck's logs
// go, or wrong in the one way that QX_WRONG names (never-rereads, max-keeps-last,
// max-by-text, resumes-over-replaced: goes on from its mark whenever the log is not
// smaller, machine-key: undoes the redirection of HKEY_LOCAL_MACHINE, strict-number,
// opens-for-writing, sticky-error: an open that failed is never tried again).
#include <windows.h>

#include <algorithm>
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
    size_t sign = *s == '+' || *s == '-', digits = strspn(s + sign, "0123456789");
    const char* rest = s + sign + digits;
    return digits > 0 && (!*rest || ((*rest == '.' || *rest == ',') && !rest[1 + strspn(rest + 1, "0123456789")]));
}

double NumberOf(const char* s) {
    char copy[20];
    lstrcpynA(copy, s, sizeof copy);
    std::replace(copy, copy + strlen(copy), ',', '.');
    return atof(copy);
}

bool Above(const char* value, const char* max) {
    if (!*max || Fault("max-keeps-last"))
        return true;
    if (!Fault("max-by-text") && IsNumber(value) != IsNumber(max))
        return IsNumber(value);
    return IsNumber(value) && !Fault("max-by-text") ? NumberOf(value) > NumberOf(max) : strcmp(value, max) > 0;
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
    long from = Fault("resumes-over-replaced") && ftell(f) >= v.mark ? v.mark : 0, at = from;
    fseek(f, from, SEEK_SET);
    int lines = from ? 3 : 0, field = 0, length = 0, c;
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
    DWORD size = sizeof g_path - 1, sourcesSize = sizeof sources - 1;
    const char* key = "SOFTWARE\\Orvendal\\Quintavo\\Monitoring";
    RegGetValueA(HKEY_LOCAL_MACHINE, key, "LogFilePath", RRF_RT_REG_SZ, nullptr, g_path, &size);
    RegGetValueA(HKEY_LOCAL_MACHINE, key, "Sources", RRF_RT_REG_SZ, nullptr, sources, &sourcesSize);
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
