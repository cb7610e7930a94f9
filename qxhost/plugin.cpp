// Loading a plug-in: the DLL checked for this host's kind, then its exports found by name.
#include "qxhost/plugin.h"

#include <string>

#include "qxhost/commands.h"

namespace qxhost {
namespace {

#if defined(_WIN64)
// A process loads only DLLs of its own architecture, so a 64-bit build asks for AMD64 in the file
// header's Machine field and a 32-bit one asks for I386.
constexpr WORD kOwnMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr const char* kNotOwnKind = "is not a 64-bit DLL (this qxhost is 64-bit)";
#else
constexpr WORD kOwnMachine = IMAGE_FILE_MACHINE_I386;
constexpr const char* kNotOwnKind = "is not a 32-bit DLL";
#endif

// Why path is not a DLL this host can load, or nullptr when it is one.
const char* WhyNotLoadable(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot be opened";
    IMAGE_DOS_HEADER dos = {};
    IMAGE_FILE_HEADER header = {};
    DWORD signature = 0, got = 0;
    // Reads the DOS header and checks its magic, seeks to e_lfanew, then reads the PE signature
    // and the file header; the first step that fails stops the chain and leaves read false.
    bool read = ReadFile(file, &dos, sizeof dos, &got, nullptr) && got == sizeof dos && dos.e_magic == IMAGE_DOS_SIGNATURE &&
                SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                ReadFile(file, &signature, sizeof signature, &got, nullptr) && signature == IMAGE_NT_SIGNATURE &&
                ReadFile(file, &header, sizeof header, &got, nullptr) && got == sizeof header;
    // The handle is closed before any verdict, so each return below leaves the file closed.
    CloseHandle(file);
    if (!read || !(header.Characteristics & IMAGE_FILE_DLL))
        return "is not a Windows DLL";
    // A 32-bit host given an AMD64 DLL, or a 64-bit one given an I386 DLL, ends here with
    // kNotOwnKind.
    if (header.Machine != kOwnMachine)
        return kNotOwnKind;
    return nullptr;
}

// Stores the export name in fn, cast through void* from what GetProcAddress returns; a name not
// found is appended to missing, so two absent exports give "init, Max".
template <typename Fn>
void Find(HMODULE module, Fn& fn, const char* name, std::string& missing) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn)
        missing += std::string(missing.empty() ? "" : ", ") + name;
}

}  // namespace

int LoadPlugin(const char* path, Plugin& p) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return Fail(kExitPlugin, "%s: no such file", path);
    if (const char* why = WhyNotLoadable(path))
        return Fail(kExitPlugin, "%s %s", path, why);
    // The full path, so that LoadLibrary takes this file and not one of that name elsewhere.
    std::string full(GetFullPathNameA(path, 0, nullptr, nullptr), '\0');
    // The first call gave the length with its terminating null; the second returns the characters
    // written without it, so C:\p\q.dll gives 10 into a buffer of 11, and a result as large as the
    // buffer means the path did not fit.
    if (full.empty() || GetFullPathNameA(path, static_cast<DWORD>(full.size()), full.data(), nullptr) >= full.size())
        return Fail(kExitPlugin, "%s: no full path for it (error %s)", path, std::to_string(GetLastError()).c_str());
    p.module = LoadLibraryA(full.c_str());
    if (!p.module)
        return Fail(kExitPlugin, "%s does not load (error %s)", path, std::to_string(GetLastError()).c_str());
    // Every export is looked up before any failure is reported, so one message names all that are
    // missing.
    std::string missing;
    Find(p.module, p.dllstartup, "dllstartup", missing);
    Find(p.module, p.dllshutdown, "dllshutdown", missing);
    Find(p.module, p.init, "init", missing);
    Find(p.module, p.getparam, "getparam", missing);
    Find(p.module, p.getinfo, "getinfo", missing);
    Find(p.module, p.configure, "configure", missing);
    Find(p.module, p.Actual, "Actual", missing);
    Find(p.module, p.Max, "Max", missing);
    if (!missing.empty())
        return Fail(kExitPlugin, "%s lacks the exports of the protocol: %s", path, missing.c_str());
    return 0;
}

}  // namespace qxhost
