// Loading a plug-in: the DLL checked for this host's kind, then its exports found by name.
#pragma once

#include <windows.h>

#include "plugin/host_protocol.h"

namespace qxhost {

struct Plugin {
    HMODULE module;
    host::StartupFn dllstartup;
    host::ShutdownFn dllshutdown;
    host::InitFn init;
    host::ParamFn getparam;
    host::InfoFn getinfo;
    host::ConfigureFn configure;
    host::ValueFn Actual;
    host::ValueFn Max;
};

// Loads the DLL at path and finds every export of the protocol. On failure says why on
// stderr and returns the exit status; 0 when p is ready.
int LoadPlugin(const char* path, Plugin& p);

}  // namespace qxhost
