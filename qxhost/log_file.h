// The log as the plug-in will open it: what info says of it.
#pragma once

namespace qxhost {

// Opens the log at path as the plug-in does and says whether it opens and, where it does
// not or is no file, why and what helps; where it opens, reads it and tells the shape of
// its lines.
void ShowLogFile(const char* path);

}  // namespace qxhost
