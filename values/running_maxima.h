// Max: the highest value of a source over every record read since load.
#pragma once

#include "maxima/max_judge.h"
#include "reading/log_pass.h"
#include "record/source_field.h"
#include "settings/monitor_settings.h"
#include "values/read_throttle.h"

namespace logvalues {

struct RunningMaxima {
    LogRecord record;                           // raw fields as last read
    Maxima maxima;                              // highest cut fields of sources 1 to 4
    ReadThrottle throttle;
    ResumePoint resume;                         // where the next pass goes on
};

// Answers the host's Max(text). The result points into state or is a constant
// message text; it stays valid as long as state does. A call that finds another
// thread's pass running (log_pass.h) answers from what was read before.
ValueText AnswerMax(RunningMaxima& state, const char* text,
                    const settings::MonitorSettings& settings, Clock& clock, LogFile& file);

}  // namespace logvalues
