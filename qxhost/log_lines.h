// The shape of the log's lines, read by qxhost itself and told in words.
#pragma once

#include <windows.h>

namespace qxhost {

// Reads the open log file (of size bytes) from where it stands to its end and says how
// many fields its lines hold, where that changes, and whether the plug-in's records line up.
void ShowLogLines(HANDLE file, long long size);

}  // namespace qxhost
