#include "values/pass_memory.h"

namespace logvalues {

void PassMemory::LimitWidth(Width limit) {
    width_ = WidthUpTo(limit);
    widthChosen_ = true;
}

PassTurn::PassTurn(PassMemory& memory, Clock& clock) : memory_(memory) {
    while (__atomic_test_and_set(&memory_.busy_, __ATOMIC_ACQUIRE)) {
        waited_ = true;
        while (__atomic_load_n(&memory_.busy_, __ATOMIC_RELAXED))
            clock.Rest();
    }
    if (!memory_.widthChosen_)
        memory_.LimitWidth(kWidest);
}

}  // namespace logvalues
