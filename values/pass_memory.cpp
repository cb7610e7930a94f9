#include "values/pass_memory.h"

namespace logvalues {

void PassMemory::LimitWidth(Width limit) {
    width_ = WidthUpTo(limit);
    widthChosen_ = true;
}

// Until the memory's holder lets go; false, and the holder abandoned, if it has not
// within kLongestWait or was abandoned before.
bool PassTurn::WaitForTheHolder(Clock& clock) {
    if (__atomic_load_n(&memory_.abandoned_, __ATOMIC_RELAXED))
        return false;
    for (uint64_t since = clock.Now(); __atomic_load_n(&memory_.busy_, __ATOMIC_RELAXED); clock.Rest()) {
        if (clock.Now() - since >= kLongestWait) {
            __atomic_store_n(&memory_.abandoned_, true, __ATOMIC_RELAXED);
            return false;
        }
    }
    return true;
}

PassTurn::PassTurn(PassMemory& memory, Clock& clock) : memory_(memory) {
    while (__atomic_test_and_set(&memory_.busy_, __ATOMIC_ACQUIRE)) {
        waited_ = true;
        if (!WaitForTheHolder(clock)) {
            taken_ = false;
            return;
        }
    }
    __atomic_store_n(&memory_.abandoned_, false, __ATOMIC_RELAXED);  // the holder came back
    if (!memory_.widthChosen_)
        memory_.LimitWidth(kWidest);
}

}  // namespace logvalues
