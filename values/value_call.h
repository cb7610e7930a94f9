// The steps of a value function's call, Actual's and Max's alike.
#pragma once

#include "reading/log_pass.h"
#include "record/source_field.h"
#include "settings/monitor_settings.h"
#include "values/read_throttle.h"
#include "values/source_number.h"

namespace logvalues {

// The source number in text, if in range; a re-read when one is due and this call gets
// the pass turn (log_pass.h), reread() returning false when the log cannot be opened;
// then the answer from the source's cut field in values.
template <typename Reread>
ValueText AnswerCall(const char* text, const settings::MonitorSettings& settings, ReadThrottle& throttle,
                     Clock& clock, const char (&values)[kValueSources][kFieldSize], Reread reread) {
    int32_t n = SourceInRange(text, settings.sourceCount);
    if (n == 0)
        return kInvalidParameter;
    uint64_t now = clock.Now();
    if (IsDue(throttle, now)) {
        PassTurn turn;
        if (turn.Taken() && TakeIfDue(throttle, now) && !reread())
            return kErrorOpening;
    }
    if (n > kValueSources)
        return kInvalidParameter;
    return AnsweredText(values[n - 1], n);
}

}  // namespace logvalues
