// qxhost's commands and how they end: info and watch in files of their own, get and
// configure, a few lines each, in qxhost.cpp.
#pragma once

#include "qxhost/plugin.h"

namespace qxhost {

constexpr int kExitUsage = 2;
constexpr int kExitPlugin = 3;

// Says on stderr what failed ("qxhost: " and format with what and more) and returns code.
int Fail(int code, const char* format, const char* what, const char* more = "");

int Info(const Plugin& p);
int Watch(const Plugin& p, int every, int count);

}  // namespace qxhost
