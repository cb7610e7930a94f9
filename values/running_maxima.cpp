#include "values/running_maxima.h"

#include "values/value_call.h"

namespace logvalues {

ValueText AnswerMax(RunningMaxima& state, const char* text,
                    const settings::MonitorSettings& settings, Clock& clock, LogFile& file) {
    return AnswerCall(text, settings, state.throttle, clock, state.maxima.texts, [&] {
        MaxJudge judge(state.maxima);
        LogReader reader(state.record, judge);
        return RunPass(settings.logPath, file, reader, state.resume);
    });
}

}  // namespace logvalues
