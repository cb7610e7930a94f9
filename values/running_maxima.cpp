#include "values/running_maxima.h"

#include "values/source_number.h"

namespace logvalues {
namespace {

// The re-read that is due at now, where this call gets the pass turn (log_pass.h);
// false when the log cannot be opened.
bool Reread(RunningMaxima& state, const settings::MonitorSettings& settings, uint64_t now, LogFile& file) {
    PassTurn turn;
    if (!turn.Taken() || !TakeIfDue(state.throttle, now))
        return true;
    MaxJudge judge(state.maxima);
    LogReader reader(state.record, judge);
    return RunPass(settings.logPath, file, reader, state.resume);
}

}  // namespace

ValueText AnswerMax(RunningMaxima& state, const char* text,
                    const settings::MonitorSettings& settings, Clock& clock, LogFile& file) {
    int32_t n = SourceInRange(text, settings.sourceCount);
    if (n == 0)
        return kInvalidParameter;
    uint64_t now = clock.Now();
    if (IsDue(state.throttle, now) && !Reread(state, settings, now, file))
        return kErrorOpening;
    if (n > kValueSources)
        return kInvalidParameter;
    return AnsweredText(state.maxima.texts[n - 1], n);
}

}  // namespace logvalues
