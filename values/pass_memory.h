// The memory a value function's passes work in, and the turn that gives it to one
// call at a time.
#pragma once

#include "maxima/max_judge.h"
#include "reading/cpu_width.h"
#include "reading/log_pass.h"
#include "reading/log_reader.h"
#include "values/read_throttle.h"

namespace logvalues {

// What a pass works in, module memory rather than the host's stack: the file's
// blocks, the piece the reader indexes and, for Max, the records its judge leaves
// undecided; and the width the finder and the quick test run at, chosen at the first
// pass. Actual and Max own one each, zero at load, so that neither's pass waits for
// the other's. Only a PassTurn reaches what is inside.
class PassMemory {
public:
    // Whether a call holds the turn: a pass of this memory's owner may be running.
    bool Busy() const { return __atomic_load_n(&busy_, __ATOMIC_ACQUIRE); }

    // The passes from the next on run at limit or the widest below it that this CPU
    // runs (tests and benchmarks keep to the floor so). Not while a pass runs.
    void LimitWidth(Width limit);

private:
    friend class PassTurn;

    // Set and cleared atomically, like flags; plain bools so that a state can be made
    // anew by assignment where nothing holds it.
    bool busy_;
    bool abandoned_;  // a call gave up waiting for the pass that holds it
    bool widthChosen_;
    Width width_;
    PassBlocks blocks_;
    PieceMemory piece_;
    UndecidedList undecided_;
};

// The longest a call waits for another's pass, in the clock's 100 ns units: a pass
// takes milliseconds, so one that holds its memory five seconds is taken for one whose
// thread will not come back (a host that killed it). The call answers without it, and
// later calls do not wait for it again.
constexpr uint64_t kLongestWait = 50'000'000;

// A call's hold on a pass memory, from construction to the end of its scope. A
// call that finds the memory held waits, resting through clock, until the holder
// lets go: what that pass read is what the waiting call should answer. A host that
// keeps its promise to call from one thread at a time never waits.
class PassTurn {
public:
    PassTurn(PassMemory& memory, Clock& clock);
    ~PassTurn() {
        if (taken_)
            __atomic_clear(&memory_.busy_, __ATOMIC_RELEASE);
    }
    PassTurn(const PassTurn&) = delete;
    PassTurn& operator=(const PassTurn&) = delete;

    // Whether the memory is this call's: false only when its holder was given up on.
    // The memory below is to be touched only where it is.
    bool Taken() const { return taken_; }
    // Whether another call held the memory when this one came.
    bool Waited() const { return waited_; }

    Width PassWidth() const { return memory_.width_; }
    PassBlocks& Blocks() { return memory_.blocks_; }
    PieceMemory& Piece() { return memory_.piece_; }
    UndecidedList& Undecided() { return memory_.undecided_; }

private:
    bool WaitForTheHolder(Clock& clock);

    PassMemory& memory_;
    bool taken_ = true;
    bool waited_ = false;
};

}  // namespace logvalues
