// qxhost: a console host for plug-ins of this host protocol, its command line and
// commands. It loads a plug-in DLL by path and talks to it as a host does, by export
// name through the declared signatures; it also shows what the plug-in will read (the
// monitor's registry key and log file).
//
//   qxhost PLUGIN.dll info
//   qxhost PLUGIN.dll get FUNCTION PARAMETER
//   qxhost PLUGIN.dll watch [--every S] [--count N]
//   qxhost PLUGIN.dll configure
//   qxhost PLUGIN.dll selfcheck [--folder DIR] [--quick]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qxhost/commands.h"
#include "qxhost/plugin.h"

namespace qxhost {

int Fail(int code, const char* format, const char* what, const char* more) {
    fprintf(stderr, "qxhost: ");
    fprintf(stderr, format, what, more);
    fprintf(stderr, "\n");
    return code;
}

namespace {

// One value function, by the name the host would call it by: one of those init names.
int Get(const Plugin& p, const char* function, const char* parameter) {
    std::string functions = std::string("|") + p.init() + "|";
    if (functions.find(std::string("|") + function + "|") == std::string::npos)
        return Fail(kExitUsage, "%s is not one of the plug-in's value functions (%s)", function, p.init());
    host::ValueFn fn = strcmp(function, "Actual") == 0 ? p.Actual : strcmp(function, "Max") == 0 ? p.Max : nullptr;
    if (!fn)
        return Fail(kExitPlugin, "the plug-in names %s, which is not a value function of the protocol", function);
    p.dllstartup(0, 0);
    printf("%s\n", fn(parameter));
    return 0;
}

int Configure(const Plugin& p) {
    p.dllstartup(0, 0);
    printf("configure returned %d\n", p.configure());
    return 0;
}

int Usage() {
    fprintf(stderr,
            "usage: qxhost PLUGIN.dll info\n"
            "       qxhost PLUGIN.dll get FUNCTION PARAMETER   (for example: get Actual 2)\n"
            "       qxhost PLUGIN.dll watch [--every SECONDS] [--count N]\n"
            "       qxhost PLUGIN.dll configure\n"
            "       qxhost PLUGIN.dll selfcheck [--folder DIR] [--quick]   (checks the plug-in on this machine)\n");
    return kExitUsage;
}

// watch's options, in pairs: false when one is not known or lacks its number.
bool ReadWatchOptions(int argc, char** argv, int& every, int& count) {
    for (int i = 3; i < argc; i += 2) {
        int number = i + 1 < argc ? atoi(argv[i + 1]) : 0;
        if (strcmp(argv[i], "--every") == 0 && number > 0)
            every = number;
        else if (strcmp(argv[i], "--count") == 0 && number > 0)
            count = number;
        else
            return false;
    }
    return true;
}

// selfcheck's options: false when one is not known or --folder lacks its folder.
bool ReadSelfcheckOptions(int argc, char** argv, const char*& folder, bool& quick) {
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            return false;
    }
    return true;
}

}  // namespace
}  // namespace qxhost

int main(int argc, char** argv) {
    using namespace qxhost;
    if (argc < 3)
        return Usage();
    std::string command = argv[2];
    int every = 5, count = 0;
    const char* folder = nullptr;
    bool quick = false;
    bool known = command == "watch"       ? ReadWatchOptions(argc, argv, every, count)
                 : command == "selfcheck" ? ReadSelfcheckOptions(argc, argv, folder, quick)
                                    : (command == "info" || command == "configure") ? argc == 3
                                    : command == "get" && argc == 5;
    if (!known)
        return Usage();
    if (command == "selfcheck")
        return Selfcheck(argv[1], folder, quick);

    Plugin p = {};
    if (int failed = LoadPlugin(argv[1], p))
        return failed;
    int status = command == "info"  ? Info(p)
                 : command == "get" ? Get(p, argv[3], argv[4])
                 : command == "watch" ? Watch(p, every, count)
                                      : Configure(p);
    p.dllshutdown(0);
    FreeLibrary(p.module);
    return status;
}
