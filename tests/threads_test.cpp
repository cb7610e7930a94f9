// A host that breaks its promise to call from one thread at a time: Actual on one
// thread and Max on another, every call due, on a log that grows by whole lines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "fakes.h"
#include "fuzz/reference_reader.h"
#include "values/current_values.h"
#include "values/running_maxima.h"

using namespace testing_fakes;

namespace {

// Each answer of Actual (0 to 3, by source) and of Max (4 to 7) must be one that a
// whole read of some state of the log gave, and end within its 20 bytes.
TEST(TwoThreads, ActualAndMaxAtOnceAnswerAsAWholeReadOfTheLog) {
    settings::MonitorSettings s{};
    strcpy(s.logPath, "log");
    strcpy(s.sourcesText, "+a,+b,+c,+d");
    settings::SplitSources(s);
    std::string log = Log("");
    std::set<std::string> possible[8], got[8];
    auto addWholeRead = [&] {
        logvalues::LogRecord last{};
        std::vector<logvalues::LogRecord> records;
        reference::ReadLog(reinterpret_cast<const unsigned char*>(log.data()), log.size(), last, records);
        reference::Maxima maxima = reference::FoldMaxima(records);
        for (int j = 0; j < 4; ++j) {
            possible[j].insert(reference::Answered(reference::Cut(last.fields[3 + j], j), j));
            possible[4 + j].insert(reference::Answered(maxima[j], j));
        }
    };
    addWholeRead();
    std::mutex logLock;
    std::atomic<bool> done{false};
    auto caller = [&](bool max, std::set<std::string>* answers) {
        auto current = std::make_unique<logvalues::CurrentValues>();
        auto maxima = std::make_unique<logvalues::RunningMaxima>();
        FakeClock clock;
        FakeLogFile file;
        for (int call = 0; call < 800 || !done; ++call) {
            {
                std::lock_guard<std::mutex> hold(logLock);
                file.bytes = log;
            }
            clock.now += 5 * kSecond;
            std::string n = std::to_string(call % 4 + 1);
            const char* answer = max ? logvalues::AnswerMax(*maxima, n.c_str(), s, clock, file)
                                     : logvalues::AnswerActual(*current, n.c_str(), s, clock, file);
            ASSERT_LT(strnlen(answer, 20), 20u);
            answers[call % 4].insert(answer);
        }
    };
    std::thread actual(caller, false, got), max(caller, true, got + 4);
    for (unsigned i = 0; i < 300; ++i) {
        std::string line = Line(std::to_string(i * 37 % 101) + "." + std::to_string(i % 10), std::to_string(i % 13 * 100),
                                std::to_string(i % 7) + ",5", i % 5 ? std::to_string(1000 - i) : "N/A");
        {
            std::lock_guard<std::mutex> hold(logLock);
            log += line;
            addWholeRead();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    done = true;
    actual.join();
    max.join();
    for (int i = 0; i < 8; ++i) {
        for (const std::string& answer : got[i])
            EXPECT_TRUE(possible[i].count(answer)) << (i < 4 ? "Actual" : "Max") << " for source " << i % 4 + 1
                                                   << " answered '" << answer << "', which no whole read gave";
    }
}

}  // namespace
