// selfcheck's checks, each on a session of its own. a to e are judged: each expects
// what it knows from how it made its log; f and g tell what they find.
#pragma once

#include "qxhost/check_session.h"

namespace qxhost {

// The monitor's sources in the checks' logs.
inline constexpr const char* kSources = "+GPU temperature,+GPU clock,+GPU voltage,+Fan speed";

void CheckLogAsWritten(Session& s);          // a
void CheckAppends(Session& s);               // b
void CheckSharedForReading(Session& s);      // c1
void CheckSharedWithNoOne(Session& s);       // c2
void CheckCutAndWrittenAgain(Session& s);    // d1
void CheckMovedInOfSameSize(Session& s);     // d2
void CheckMovedInGreater(Session& s);        // d3
void CheckDeletedAndWrittenAnew(Session& s); // d4
void CheckSourcesAndNumbers(Session& s);     // e
void TimeLargeLog(Session& s);               // f
void TellFileSystem(Session& s);             // g

}  // namespace qxhost
