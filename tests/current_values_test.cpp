/*
 * Tests the Actual answer against a fake clock and a fake log file. Each test sets the sources and
 * a log, then checks the answered texts and how often the clock was read or the file opened.
 * Together they pin the order of checks: the text's range against the source count first, then the
 * due re-read, then the record's four value fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fakes.h"
#include "values/current_values.h"
#include "values/running_maxima.h"

using logvalues::CurrentValues;
using namespace testing_fakes;

namespace {

// Every test starts from four sources and a log whose last record answers 48.0, 1250, 1.37 and
// 1010.
class ActualTest : public testing::Test {
protected:
    void SetUp() override {
        strcpy(settings.logPath, "C:\\Quintavo\\log.txt");
        SetSources("+Temp,+Clock,+Volt,+Fan");
        file.bytes = Log(Line("45.0", "1200", "1.35", "980") + Line("48.0", "1250", "1.37", "1010"));
    }
    void SetSources(const char* text) {
        strcpy(settings.sourcesText, text);
        // The source count comes only from this split, so it must follow every change of
        // sourcesText.
        settings::SplitSources(settings);
    }
    std::string Actual(const char* text) {
        return logvalues::AnswerActual(state, text, settings, clock, file);
    }
    void Later(int seconds) { clock.now += seconds * kSecond; }

    settings::MonitorSettings settings{};
    CurrentValues state{};
    FakeClock clock;
    FakeLogFile file;
};

TEST_F(ActualTest, AnswersTheLastRecord) {
    EXPECT_EQ(Actual("1"), "48.0");
    EXPECT_EQ(Actual("2"), "1250");
    EXPECT_EQ(Actual("3"), "1.37");
    EXPECT_EQ(Actual("4"), "1010");
    EXPECT_EQ(file.opens, 1);
}

// With no sources every text is rejected before the clock is read or the file opened.
TEST_F(ActualTest, SourceCountZeroAnswersInvalidWithoutTouchingAnything) {
    SetSources("no sources");
    for (const char* text : {"1", "0", "", "abc"})
        EXPECT_EQ(Actual(text), "Invalid parameter") << text;
    EXPECT_EQ(clock.reads, 0);
    EXPECT_EQ(file.opens, 0);
}

TEST_F(ActualTest, OutOfRangeTextsAreInvalidWithoutTouchingAnything) {
    SetSources("+A,+B,+C");
    // The two long texts would both be 1 if taken modulo 2^32, yet they are rejected.
    for (const char* text : {"4", "0", "-1", "abc", "", "4294967297", "-4294967295"})
        EXPECT_EQ(Actual(text), "Invalid parameter") << text;
    EXPECT_EQ(logvalues::AnswerActual(state, nullptr, settings, clock, file),
              std::string("Invalid parameter"));
    EXPECT_EQ(clock.reads, 0);
    EXPECT_EQ(file.opens, 0);
    // Leading space and sign, and trailing non-digits, still answer source 2.
    EXPECT_EQ(Actual(" +2"), "1250");
    EXPECT_EQ(Actual("2abc"), "1250");
}

// Sources 5 and 6 are in range for the settings, but a record has four value fields. So 5 is
// invalid only after the due re-read has opened the file.
TEST_F(ActualTest, SourcesPastTheFourthAreInvalidAfterTheDueCheck) {
    SetSources("+a,+b,+c,+d,+e,+f");
    EXPECT_EQ(Actual("5"), "Invalid parameter");
    EXPECT_EQ(file.opens, 1);  // the re-read happened
    EXPECT_EQ(Actual("1"), "48.0");
    EXPECT_EQ(file.opens, 1);

    file.exists = false;
    Later(5);
    // A failed open is answered before the check for a fifth source.
    EXPECT_EQ(Actual("6"), "Error opening the file");
}

TEST_F(ActualTest, CountsPastTwoHundredFiftyFiveStillValid) {
    // 256 '+' signs count 256 sources, more than a byte holds; 256 is in range yet past the
    // fourth.
    SetSources(std::string(256, '+').c_str());
    EXPECT_EQ(settings.sourceCount, 256u);
    EXPECT_EQ(Actual("1"), "48.0");
    EXPECT_EQ(Actual("256"), "Invalid parameter");
}

// After 4 seconds the kept value answers without an open; at 5 seconds the file is read again.
TEST_F(ActualTest, ReadsAtMostOnceInFiveSeconds) {
    EXPECT_EQ(Actual("1"), "48.0");
    file.bytes = Log(Line("50.5"));
    Later(4);
    EXPECT_EQ(Actual("1"), "48.0");
    EXPECT_EQ(file.opens, 1);
    Later(1);
    EXPECT_EQ(Actual("1"), "50.5");
    EXPECT_EQ(file.opens, 2);
}

TEST_F(ActualTest, ClockSetBackReadsAgain) {
    EXPECT_EQ(Actual("1"), "48.0");
    file.bytes = Log(Line("50.5"));
    // A clock set back an hour counts as due, and the five seconds then run from the new time.
    clock.now -= 3600 * kSecond;
    EXPECT_EQ(Actual("1"), "50.5");
    EXPECT_EQ(file.opens, 2);
    Later(1);  // and from the new time on, five seconds again
    file.bytes = Log(Line("60.0"));
    EXPECT_EQ(Actual("1"), "50.5");
    EXPECT_EQ(file.opens, 2);
}

// The failed open at 5 s starts a new five seconds: at 6 s the kept 48.0 answers without an open,
// and at 11 s the open is tried again.
TEST_F(ActualTest, FailedOpenAnswersErrorThenTheKeptValues) {
    EXPECT_EQ(Actual("1"), "48.0");
    file.exists = false;
    Later(5);
    EXPECT_EQ(Actual("1"), "Error opening the file");
    Later(1);
    EXPECT_EQ(Actual("1"), "48.0");
    EXPECT_EQ(file.opens, 2);  // the second call did not try again
    Later(5);
    EXPECT_EQ(Actual("1"), "Error opening the file");
}

TEST_F(ActualTest, EmptyPathFailsToOpen) {
    settings.logPath[0] = '\0';
    EXPECT_EQ(Actual("1"), "Error opening the file");
}

TEST_F(ActualTest, ValuesAreEmptyUntilARecordIsRead) {
    // A log holding only its header leaves every value empty.
    file.bytes = Log("");
    EXPECT_EQ(Actual("1"), "");
    EXPECT_EQ(Actual("4"), "");
}

// The log rewritten down to its header: the kept values are not cut again.
TEST_F(ActualTest, RereadWithoutNewFieldsChangesNoValue) {
    file.bytes = Log(Line("45.678", "12345", "1.3579", "98765"));
    EXPECT_EQ(Actual("1"), "45.678");
    file.bytes = Log("");
    for (int i = 0; i < 3; ++i) {
        Later(5);
        EXPECT_EQ(Actual("1"), "45.678");
        EXPECT_EQ(Actual("3"), "1.3579");
    }
    // One first read and three re-reads give four opens.
    EXPECT_EQ(file.opens, 4);
}

TEST_F(ActualTest, ShortLastRecordKeepsTheOtherValues) {
    // The short record fills fields 1 to 5 only. Source 1 is "47.5\xB0C" cut by two, source 2 is
    // "#1300" cut to "#13" and answered from its second byte, and fields 6 and 7 keep the record
    // before's values.
    file.bytes = Log(Line("45.0", "1200", "1.35", "980") + "d t 0 47.5\xB0" "C #1300");
    EXPECT_EQ(Actual("1"), "47.5");
    EXPECT_EQ(Actual("2"), "13");  // "#1300" cut by two, as a field of its own
    EXPECT_EQ(Actual("3"), "1.35");
    EXPECT_EQ(Actual("4"), "980");
}

TEST_F(ActualTest, CrLfAndLfLogsAnswerAlike) {
    std::string lf = Log(Line("45.0") + Line("46.0"));
    // Each CR of a CR LF is dropped, leaving an LF-only log.
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    file.bytes = lf;
    EXPECT_EQ(Actual("1"), "46.0");
}

TEST_F(ActualTest, AnswerTextStaysPutBetweenRereads) {
    const char* first = logvalues::AnswerActual(state, "2", settings, clock, file);
    file.bytes = Log(Line("1", "7777"));
    Later(5);
    const char* second = logvalues::AnswerActual(state, "2", settings, clock, file);
    // The same pointer is returned, so text that a caller kept from an earlier answer now reads
    // the new value.
    EXPECT_EQ(first, second);  // same storage, new text
    EXPECT_STREQ(second, "7777");
}

}  // namespace
