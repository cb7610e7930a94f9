// The steps of a value function's call, Actual's and Max's alike, and the texts it
// answers.
#pragma once

#include "record/source_field.h"
#include "settings/monitor_settings.h"
#include "values/pass_memory.h"
#include "values/read_throttle.h"
#include "values/source_number.h"

namespace logvalues {

// A value function's answer: a NUL-terminated text in storage the module owns for
// as long as it is loaded. The host never frees it.
using ValueText = const char*;

inline constexpr ValueText kInvalidParameter = "Invalid parameter";
inline constexpr ValueText kErrorOpening = "Error opening the file";

// The source number in text, if in range; a re-read when one is due, in the function's
// pass memory, reread(turn) returning false when the log cannot be opened; then the
// answer from the source's cut field in values. A call that meets a pass of its own
// function waits for it and answers what it read (what was read before, should that
// pass never end).
template <typename Reread>
ValueText AnswerCall(const char* text, const settings::MonitorSettings& settings, ReadThrottle& throttle,
                     PassMemory& memory, Clock& clock, const char (&values)[kValueSources][kFieldSize],
                     Reread reread) {
    int32_t n = SourceInRange(text, settings.sourceCount);
    if (n == 0)
        return kInvalidParameter;
    uint64_t now = clock.Now();
    if (IsDue(throttle, now) || memory.Busy()) {
        PassTurn turn(memory, clock);
        if (turn.Waited())
            now = clock.Now();  // the pass waited for may have stored a later time
        if (turn.Taken() && TakeIfDue(throttle, now) && !reread(turn))
            return kErrorOpening;
    }
    if (n > kValueSources)
        return kInvalidParameter;
    return AnsweredText(values[n - 1], n);
}

}  // namespace logvalues
