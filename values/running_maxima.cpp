/*
 * Answers Max through AnswerCall from state.maxima.texts. On a pass, a LogReader built with a
 * MaxJudge over state.maxima, the turn's undecided list and width runs one RunPass from
 * state.resume.
 */
#include "values/running_maxima.h"

#include "values/value_call.h"

namespace logvalues {

ValueText AnswerMax(RunningMaxima& state, const char* text,
                    const settings::MonitorSettings& settings, Clock& clock, LogFile& file) {
    return AnswerCall(text, settings, state.throttle, state.pass, clock, state.maxima.texts, [&](PassTurn& turn) {
        MaxJudge judge(state.maxima, turn.Undecided(), turn.PassWidth());
        LogReader reader(state.record, turn.Piece(), turn.PassWidth(), judge);
        return RunPass(settings.logPath, file, reader, state.resume, turn.Blocks());
    });
}

}  // namespace logvalues
