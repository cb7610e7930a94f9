// The five-second rule: each value function re-reads the log at most once every
// five seconds and answers the calls in between from what it read last.
#pragma once

#include <cstdint>

namespace logvalues {

// Current UTC time in 100-nanosecond units since 1601, and a rest while another
// thread's pass runs: GetSystemTimeAsFileTime and Sleep on Windows
// (plugin/log_file_win32.h), fakes in tests.
struct Clock {
    virtual uint64_t Now() = 0;
    // Lets other threads run for a while (a millisecond or so).
    virtual void Rest() = 0;

protected:
    ~Clock() = default;
};

// The time of a value function's last re-read. Read and written whole: a call checks
// it without the pass turn (pass_memory.h), which another thread's pass may hold.
struct ReadThrottle {
    alignas(8) uint64_t lastRead;  // 0: never read
};

constexpr uint64_t kRefreshInterval = 50'000'000;  // five seconds in 100 ns units

// A re-read is due on the first call, when five seconds have passed since the last,
// or when the clock was set back before it.
inline bool IsDue(const ReadThrottle& throttle, uint64_t now) {
    uint64_t last = __atomic_load_n(&throttle.lastRead, __ATOMIC_RELAXED);
    return last == 0 || now < last || now - last >= kRefreshInterval;
}

// When a re-read is due, stores now as the last re-read and returns true. The caller
// holds the pass turn.
bool TakeIfDue(ReadThrottle& throttle, uint64_t now);

}  // namespace logvalues
