#include "values/current_values.h"

#include <cstring>

#include "values/value_call.h"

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

}  // namespace

ValueText AnswerActual(CurrentValues& state, const char* text,
                       const settings::MonitorSettings& settings, Clock& clock, LogFile& file) {
    return AnswerCall(text, settings, state.throttle, state.pass, clock, state.values, [&](PassTurn& turn) {
        LogReader reader(state.record, turn.Piece(), turn.PassWidth());
        if (!RunPass(settings.logPath, file, reader, state.resume, turn.Blocks()))
            return false;
        DeriveValues(state);
        return true;
    });
}

}  // namespace logvalues
