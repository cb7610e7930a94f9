#include "values/current_values.h"

#include <cstring>

#include "values/source_number.h"

namespace logvalues {
namespace {

// Rebuilds the cut values from the raw fields, so that a field a pass did not reach
// keeps its value instead of being cut again. Each value is cut aside and copied in
// at once, so that its text is never seen uncut.
void DeriveValues(CurrentValues& state) {
    for (int source = 1; source <= kValueSources; ++source) {
        char cut[kFieldSize];
        CutSourceField(state.record, source, cut);
        memcpy(state.values[source - 1], cut, sizeof cut);
    }
}

// The re-read that is due at now, where this call gets the pass turn (log_pass.h);
// false when the log cannot be opened.
bool Reread(CurrentValues& state, const settings::MonitorSettings& settings, uint64_t now, LogFile& file) {
    PassTurn turn;
    if (!turn.Taken() || !TakeIfDue(state.throttle, now))
        return true;
    LogReader reader(state.record);
    if (!RunPass(settings.logPath, file, reader, state.resume))
        return false;
    DeriveValues(state);
    return true;
}

}  // namespace

ValueText AnswerActual(CurrentValues& state, const char* text,
                       const settings::MonitorSettings& settings, Clock& clock, LogFile& file) {
    int32_t n = SourceInRange(text, settings.sourceCount);
    if (n == 0)
        return kInvalidParameter;
    uint64_t now = clock.Now();
    if (IsDue(state.throttle, now) && !Reread(state, settings, now, file))
        return kErrorOpening;
    if (n > kValueSources)
        return kInvalidParameter;
    return AnsweredText(state.values[n - 1], n);
}

}  // namespace logvalues
