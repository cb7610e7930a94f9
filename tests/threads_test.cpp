// A host that breaks its promise to call from one thread at a time: Actual and Max
// due at once, each also from two threads, on a log rewritten every round; and calls
// that meet a pass of their own function, held by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "fuzz/reference_reader.h"
#include "values/current_values.h"
#include "values/running_maxima.h"

using namespace testing_fakes;

namespace {

// The log of round r: records before its own, whose values rise with r.
std::string LogOfRound(int r) {
    return Log(Line("5.5", "90", "0,5", "7") + Line(std::to_string(10 + r % 50) + "." + std::to_string(r % 10),
                                                   std::to_string(100 + r), std::to_string(r % 7) + ",5",
                                                   r % 3 ? std::to_string(500 + r) : "N/A"));
}

// What a whole read gives: Actual's answers (0 to 3) and Max's (4 to 7) of the oracle,
// Max's over every record read since load.
struct Expected {
    std::vector<logvalues::LogRecord> records;
    std::string answers[8];

    void Read(const std::string& log) {
        logvalues::LogRecord last{};
        reference::ReadLog(reinterpret_cast<const unsigned char*>(log.data()), log.size(), last, records);
        reference::Maxima maxima = reference::FoldMaxima(records);
        for (int j = 0; j < 4; ++j) {
            answers[j] = reference::Answered(reference::Cut(last.fields[3 + j], j), j);
            answers[4 + j] = reference::Answered(maxima[j], j);
        }
    }
};

// Calls Actual (max false) or Max for sources 1 to 4 with a clock and a file of its own;
// returns how often it opened the file. Its clock ticks, from a moment before now.
int AskAll(bool max, logvalues::CurrentValues& current, logvalues::RunningMaxima& maxima,
           const settings::MonitorSettings& s, uint64_t now, const std::string& log, std::string* answers) {
    FakeClock clock;
    clock.now = now - 1;
    clock.step = 2;
    FakeLogFile file;
    file.bytes = log;
    for (int n = 1; n <= 4; ++n) {
        std::string text = std::to_string(n);
        const char* answer = max ? logvalues::AnswerMax(maxima, text.c_str(), s, clock, file)
                                 : logvalues::AnswerActual(current, text.c_str(), s, clock, file);
        answers[n - 1] = std::string(answer, strnlen(answer, 20));
    }
    return file.opens;
}

// Every round both functions are due, each called from two threads at once: every
// answer is the round's, never one from before because another thread was reading.
TEST(TwoThreads, ActualAndMaxDueAtOnceAnswerTheLogAsItIs) {
    const settings::MonitorSettings s = FourSources();
    auto current = std::make_unique<logvalues::CurrentValues>();
    auto maxima = std::make_unique<logvalues::RunningMaxima>();
    Expected expected;
    std::string log = LogOfRound(0);
    expected.Read(log);
    std::string first[8];
    AskAll(false, *current, *maxima, s, kSomeTime, log, first);
    AskAll(true, *current, *maxima, s, kSomeTime, log, first + 4);
    for (int round = 1; round <= 100; ++round) {
        log = LogOfRound(round);
        expected.Read(log);
        uint64_t now = kSomeTime + round * 5 * kSecond;
        std::string got[4][4];  // two threads each of Actual and of Max
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (ready++; ready < 4;)  // all four call at once
                    std::this_thread::yield();
                AskAll(t >= 2, *current, *maxima, s, now, log, got[t]);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < 4; ++t) {
            for (int j = 0; j < 4; ++j)
                ASSERT_EQ(got[t][j], expected.answers[(t >= 2) * 4 + j])
                    << "round " << round << ", " << (t >= 2 ? "Max" : "Actual") << " for source " << j + 1;
        }
    }
}

// A call that meets a pass of its own function waits for it and answers the log as
// it is; one that meets a pass of the other function does not wait. The pass is held
// by hand, so the call meets it whatever the timing.
enum class Holder { kOwnHold, kOwnPass, kOthersHold };  // a pass re-reads; a hold only holds

struct HeldCase {
    const char* what;
    bool max;
    Holder holder;
};

TEST(TwoThreads, ACallThatMeetsARunningPassAnswersWhatItRead) {
    const HeldCase cases[] = {
        {"Actual, due, meets a hold", false, Holder::kOwnHold},
        {"Max, due, meets a hold", true, Holder::kOwnHold},
        {"Actual, not due, meets a pass", false, Holder::kOwnPass},
        {"Max, not due, meets a pass", true, Holder::kOwnPass},
        {"Actual, due, meets Max's hold", false, Holder::kOthersHold},
        {"Max, due, meets Actual's hold", true, Holder::kOthersHold},
    };
    const settings::MonitorSettings s = FourSources();
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto current = std::make_unique<logvalues::CurrentValues>();
        auto maxima = std::make_unique<logvalues::RunningMaxima>();
        std::string before[4], got[4];
        AskAll(c.max, *current, *maxima, s, kSomeTime, LogOfRound(0), before);
        Expected expected;
        expected.Read(LogOfRound(0));
        expected.Read(LogOfRound(1));
        const uint64_t now = kSomeTime + 5 * kSecond;
        std::atomic<bool> answered{false};
        int opens = 0;
        std::thread caller;
        {
            FakeClock clock;
            clock.now = now;
            FakeLogFile file;
            file.bytes = LogOfRound(1);
            const bool ownHeld = c.holder != Holder::kOthersHold;
            logvalues::PassMemory& memory = c.max == ownHeld ? maxima->pass : current->pass;
            logvalues::ReadThrottle& throttle = c.max ? maxima->throttle : current->throttle;
            logvalues::PassTurn hold(memory, clock);
            if (c.holder == Holder::kOwnPass)
                logvalues::TakeIfDue(throttle, now);  // what a pass does first
            caller = std::thread([&] {
                opens = AskAll(c.max, *current, *maxima, s, now, LogOfRound(1), got);
                answered = true;
            });
            for (int waited = 0; waited < (ownHeld ? 3 : 1000) && !answered; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(answered, !ownHeld) << "answered while the pass was held";
            if (c.holder == Holder::kOwnPass) {
                logvalues::LogRecord& record = c.max ? maxima->record : current->record;
                logvalues::MaxJudge judge(maxima->maxima, hold.Undecided(), hold.PassWidth());
                logvalues::LogReader reader = c.max ? logvalues::LogReader(record, hold.Piece(), hold.PassWidth(), judge)
                                                    : logvalues::LogReader(record, hold.Piece(), hold.PassWidth());
                EXPECT_TRUE(logvalues::RunPass(s.logPath, file, reader, (c.max ? maxima->resume : current->resume),
                                               hold.Blocks()));
                if (!c.max) {  // Actual answers its record's fields cut
                    for (int n = 1; n <= 4; ++n)
                        logvalues::CutSourceField(current->record, n, current->values[n - 1]);
                }
            }
        }
        caller.join();
        EXPECT_EQ(opens, c.holder == Holder::kOwnPass ? 0 : 1) << "passes of the call";
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(got[j], expected.answers[c.max * 4 + j]) << "source " << j + 1;
    }
}

// A pass that never ends (its thread killed while it read) keeps a call waiting five
// seconds, then the call answers what was read before; later calls wait no more, and
// once the memory is let go a due call reads again.
TEST(TwoThreads, ACallGivesUpOnAPassThatNeverEnds) {
    const settings::MonitorSettings s = FourSources();
    auto current = std::make_unique<logvalues::CurrentValues>();
    auto maxima = std::make_unique<logvalues::RunningMaxima>();
    std::string before[4], got[4];
    AskAll(true, *current, *maxima, s, kSomeTime, LogOfRound(0), before);
    FakeClock clock;
    auto hold = std::make_unique<logvalues::PassTurn>(maxima->pass, clock);
    std::atomic<bool> answered{false};
    std::thread releaser([&] {  // lets go only if the calls did not answer within two seconds
        for (int waited = 0; waited < 200 && !answered; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!answered)
            hold.reset();
    });
    uint64_t now = kSomeTime + 5 * kSecond;
    for (int call = 0; call < 2; ++call) {  // the first waits five of its clock's seconds, the next not at all
        FakeClock waiting;
        waiting.now = now += 5 * kSecond;
        waiting.step = kSecond;
        FakeLogFile file;
        file.bytes = LogOfRound(1);
        EXPECT_EQ(logvalues::AnswerMax(*maxima, "1", s, waiting, file), before[0]) << "call " << call;
        EXPECT_EQ(file.opens, 0);
        EXPECT_EQ(waiting.reads, call == 0 ? 8 : 2) << "clock reads of call " << call;
    }
    answered = true;
    releaser.join();
    hold.reset();
    EXPECT_EQ(AskAll(true, *current, *maxima, s, now += 5 * kSecond, LogOfRound(1), got), 1);
    EXPECT_NE(got[0], before[0]);
}

}  // namespace
