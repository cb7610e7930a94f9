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
#include <vector>

#include "fakes.h"
#include "fuzz/reference_reader.h"
#include "values/current_values.h"
#include "values/running_maxima.h"

using namespace testing_fakes;

namespace {

// What a whole read of a log answers, source by source, for Actual and for Max.
std::vector<std::string> WholeRead(const std::string& log) {
    logvalues::LogRecord last{};
    std::vector<logvalues::LogRecord> records;
    reference::ReadLog(reinterpret_cast<const unsigned char*>(log.data()), log.size(), last, records);
    reference::Maxima maxima = reference::FoldMaxima(records);
    std::vector<std::string> answers;
    for (int j = 0; j < 4; ++j)
        answers.push_back(reference::Answered(reference::Cut(last.fields[3 + j], j), j));
    for (int j = 0; j < 4; ++j)
        answers.push_back(reference::Answered(maxima[j], j));
    return answers;
}

// Every answer of Actual (answers 0 to 3) or Max (4 to 7) must be one that a whole read
// of some state of the log gave, and every text ends within its 20 bytes.
TEST(TwoThreads, ActualAndMaxAtOnceAnswerAsAWholeReadOfTheLog) {
    settings::MonitorSettings s{};
    strcpy(s.logPath, "log");
    strcpy(s.sourcesText, "+a,+b,+c,+d");
    settings::SplitSources(s);
    std::string log = Log("");
    std::vector<std::set<std::string>> possible(8);
    auto add = [&] {
        std::vector<std::string> answers = WholeRead(log);
        for (int i = 0; i < 8; ++i)
            possible[i].insert(answers[i]);
    };
    add();
    std::mutex logLock;
    std::atomic<bool> done{false};
    auto caller = [&](bool max, std::vector<std::string>* got) {
        auto current = std::make_unique<logvalues::CurrentValues>();
        auto maxima = std::make_unique<logvalues::RunningMaxima>();
        FakeClock clock;
        FakeLogFile file;
        for (int call = 0; call < 800 || !done || call % 4 != 0; ++call) {
            {
                std::lock_guard<std::mutex> hold(logLock);
                file.bytes = log;
            }
            clock.now += 5 * kSecond;
            std::string n = std::to_string(call % 4 + 1);
            const char* answer = max ? logvalues::AnswerMax(*maxima, n.c_str(), s, clock, file)
                                     : logvalues::AnswerActual(*current, n.c_str(), s, clock, file);
            got[call % 4].emplace_back(answer, strnlen(answer, 20));
            ASSERT_LT(strnlen(answer, 20), 20u);
        }
    };
    std::vector<std::string> got[8];  // the answers of each function, source by source
    std::thread actual(caller, false, got), max(caller, true, got + 4);
    for (unsigned i = 0; i < 300; ++i) {
        std::string line = Line(std::to_string(i * 37 % 101) + "." + std::to_string(i % 10), std::to_string(i % 13 * 100),
                                std::to_string(i % 7) + ",5", i % 5 ? std::to_string(1000 - i) : "N/A");
        {
            std::lock_guard<std::mutex> hold(logLock);
            log += line;
            add();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    done = true;
    actual.join();
    max.join();
    for (int i = 0; i < 8; ++i) {
        for (const std::string& answer : got[i])
            ASSERT_TRUE(possible[i].count(answer)) << (i < 4 ? "Actual" : "Max") << " for source " << i % 4 + 1
                                                   << " answered '" << answer << "', which no whole read gave";
    }
}

}  // namespace
