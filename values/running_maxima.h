// Max: the highest value of a source over every record read since load.
#pragma once

#include "maxima/max_judge.h"
#include "reading/log_pass.h"
#include "record/source_field.h"
#include "settings/monitor_settings.h"
#include "values/pass_memory.h"
#include "values/read_throttle.h"
#include "values/value_call.h"

namespace logvalues {

struct RunningMaxima {
    LogRecord record;                           // raw fields as last read
    Maxima maxima;                              // highest cut fields of sources 1 to 4
    ReadThrottle throttle;
    ResumePoint resume;                         // where the next pass goes on
    PassMemory pass;                            // what a pass works in, one at a time
};

// Answers the host's Max(text). The result points into state or is a constant
// message text; it stays valid as long as state does. A call that finds another
// thread's pass of state running waits for it and answers what it read.
ValueText AnswerMax(RunningMaxima& state, const char* text,
                    const settings::MonitorSettings& settings, Clock& clock, LogFile& file);

}  // namespace logvalues
