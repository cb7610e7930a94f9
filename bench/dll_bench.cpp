// The DLL's due call under Wine: Actual and Max each reading a 64 MiB log whole,
// beside a plain ReadFile loop over the same file, and again after the log grew by
// one reading; and a call between re-reads, timed through the real exports as a
// host calls them. Only the module's clock is patched: its file calls are Wine's own.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/sample_log.h"
#include "plugin/host_protocol.h"
#include "tests/host_helpers.h"

namespace {

uint64_t g_now = 134'000'000'000'000'000ull;

void WINAPI BenchTime(FILETIME* ft) {
    ft->dwLowDateTime = static_cast<DWORD>(g_now);
    ft->dwHighDateTime = static_cast<DWORD>(g_now >> 32);
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

struct Plugin {
    HMODULE module;
    host::ValueFn actual, max;
};

Plugin Load() {
    HMODULE module = LoadLibraryA(host_helpers::ModulePath().c_str());
    if (!module || !host_helpers::PatchImport(module, "GetSystemTimeAsFileTime", reinterpret_cast<void*>(&BenchTime)))
        return {};
    auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
    reinterpret_cast<host::StartupFn>(find("dllstartup"))(0, 0);
    return {module, reinterpret_cast<host::ValueFn>(find("Actual")), reinterpret_cast<host::ValueFn>(find("Max"))};
}

// One due call, in seconds.
double TimeDueCall(host::ValueFn fn) {
    g_now += 50'000'000;
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    fn("1");
    QueryPerformanceCounter(&b);
    return Seconds(a, b);
}

double Best(double a, double b) {
    return a < b ? a : b;
}

// Opening the log, reading it in 256 KiB blocks and closing it, in seconds: what
// a whole pass cannot be cheaper than.
double TimeReadFileLoop(const std::string& path) {
    static unsigned char block[256 * 1024];
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    DWORD got = 0;
    while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) {
    }
    CloseHandle(h);
    QueryPerformanceCounter(&b);
    return Seconds(a, b);
}

bool Append(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    DWORD done = 0;
    bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
    return ok && done == bytes.size();
}

}  // namespace

int main() {
    std::string log = host_helpers::TempFilePath("qx_dll_bench_64MiB.log");
    if (!bench::WriteSampleLog(log, size_t{64} << 20))
        return 1;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    GetFileAttributesExA(log.c_str(), GetFileExInfoStandard, &attributes);
    DWORD sampleSize = attributes.nFileSizeLow;
    double mb = sampleSize / 1e6;

    host_helpers::SetMonitorText("LogFilePath", log);
    host_helpers::SetMonitorText("Sources", "+GPU temperature,+GPU clock,+GPU voltage,+Fan speed");

    // The first due call of a module just loaded reads the whole log; a plain read
    // of the same file in turn with it. Max's ratio to Actual is the median of the
    // loads' ratios, so that a slow moment of the machine weighs on one load only.
    constexpr int kLoads = 9;
    double loop = 1e9, a = 1e9, m = 1e9, ratios[kLoads];
    for (double& ratio : ratios) {
        loop = Best(loop, TimeReadFileLoop(log));
        Plugin p = Load();
        if (!p.module)
            return 1;
        double actual = TimeDueCall(p.actual), max = TimeDueCall(p.max);
        a = Best(a, actual);
        m = Best(m, max);
        ratio = max / actual;
        FreeLibrary(p.module);
    }
    std::nth_element(ratios, ratios + kLoads / 2, ratios + kLoads);
    printf("DLL under Wine, the %.0f MB log from the page cache (best of %d, the file calls Wine's own):\n", mb,
           kLoads);
    printf("  a plain ReadFile loop, 256 KiB blocks:          %7.2f ms (%.0f MB/s)\n", loop * 1e3, mb / loop);
    printf("  Actual, due call reading the log whole:         %7.2f ms (%.0f MB/s, %.2f times the loop)\n", a * 1e3,
           mb / a, a / loop);
    printf("  Max, due call reading the log whole:            %7.2f ms (%.0f MB/s)\n", m * 1e3, mb / m);

    // Then each due call finds one more reading in the log.
    Plugin p = Load();
    if (!p.module)
        return 1;
    TimeDueCall(p.actual);
    TimeDueCall(p.max);
    double ga = 1e9, gm = 1e9;
    for (unsigned i = 0; i < 200; ++i) {
        if (!Append(log, bench::Reading(1'000'000 + i)))
            return 1;
        ga = Best(ga, TimeDueCall(p.actual));
        gm = Best(gm, TimeDueCall(p.max));
    }
    printf("  Actual, due call after the log grew by a reading: %5.2f ms (%.0f times cheaper than the whole pass)\n",
           ga * 1e3, a / ga);
    printf("  Max, due call after the log grew by a reading:    %5.2f ms (%.0f times cheaper than the whole pass)\n",
           gm * 1e3, m / gm);

    const int calls = 1'000'000;
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    for (int i = 0; i < calls; ++i)
        p.actual("2");
    QueryPerformanceCounter(&to);
    printf("  a call between re-reads:                        %7.1f ns\n", Seconds(from, to) / calls * 1e9);
    FreeLibrary(p.module);
    host_helpers::DeleteMonitorKey();
    printf("Max/Actual whole pass, DLL under Wine: %.2fx\n", ratios[kLoads / 2]);
    DeleteFileA(log.c_str());
    return 0;
}
