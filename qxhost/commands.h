// qxhost's commands and how they end: info, watch and selfcheck in files of their own,
// get and configure, a few lines each, in qxhost.cpp.
#pragma once

#include "qxhost/plugin.h"

namespace qxhost {

constexpr int kExitChecksFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPlugin = 3;

// Says on stderr what failed ("qxhost: " and format with what and more) and returns code.
int Fail(int code, const char* format, const char* what, const char* more = "");

int Info(const Plugin& p);
int Watch(const Plugin& p, int every, int count);
// Loads copies of the plug-in at dll itself, after HKEY_LOCAL_MACHINE is the run's own key;
// its logs go in a folder of the run's own in folder (null: the temporary folder).
int Selfcheck(const char* dll, const char* folder, bool quick);

}  // namespace qxhost
