/*
 * Checks for a due re-read and stores its time only when it is due.
 */
#include "values/read_throttle.h"

namespace logvalues {

bool TakeIfDue(ReadThrottle& throttle, uint64_t now) {
    bool due = IsDue(throttle, now);
    if (due)
        __atomic_store_n(&throttle.lastRead, now, __ATOMIC_RELAXED);
    return due;
}

}  // namespace logvalues
