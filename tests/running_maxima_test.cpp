/*
 * Tests AnswerMax, which gives for sources 1 to 4 the highest value seen in any record read since
 * the state was made, alongside AnswerActual, which gives the last record's value. Each test
 * writes a log into a FakeLogFile and moves the FakeClock on five seconds so the next call is due
 * and re-reads. It then checks the answers and file.opens. The parameterized suites fix the
 * ranking: numbers rank by value whatever their digits, sign or decimal comma; words rank below
 * every number and by byte order; a tie keeps the value seen first. RankTest checks MakeRankKey
 * and RanksAbove directly on pairs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakes.h"
#include "maxima/value_rank.h"
#include "values/current_values.h"
#include "values/running_maxima.h"

using logvalues::RunningMaxima;
using namespace testing_fakes;

namespace {

class MaxTest : public testing::Test {
protected:
    // Runs after sourcesText is set, so the four sources are split before any call; tests that
    // change sourcesText call it again.
    void SetUp() override {
        strcpy(settings.logPath, "C:\\Quintavo\\log.txt");
        strcpy(settings.sourcesText, "+Temp,+Clock,+Volt,+Fan");
        settings::SplitSources(settings);
    }
    // Max and Actual keep separate states (state and current) but share one clock and one file.
    std::string Max(const char* text) { return logvalues::AnswerMax(state, text, settings, clock, file); }
    std::string Actual(const char* text) {
        return logvalues::AnswerActual(current, text, settings, clock, file);
    }
    // Source 1 values over the records of a fresh log, read at the next due call;
    // unit, the two bytes the cut drops, follows each.
    void LogSource1(const std::vector<std::string>& values, const std::string& unit = "\xB0" "C") {
        std::string body;
        for (const std::string& v : values)
            body += "12/05/2026 10:00:00 0 " + v + unit + " #1MH #1volt #1rpm!\r\n";
        file.bytes = Log(body);
        // Five seconds make the next Max or Actual call due, so it re-reads the new bytes instead
        // of answering what it kept.
        clock.now += 5 * kSecond;
    }

    settings::MonitorSettings settings{};
    RunningMaxima state{};
    logvalues::CurrentValues current{};
    FakeClock clock;
    FakeLogFile file;
};

TEST_F(MaxTest, HighestOfEveryRecordWhileActualGivesTheLast) {
    LogSource1({"45.0", "52.5", "48.0"});
    // Max folds every record: 45.0, then 52.5 above it, then 48.0 below it, which leaves 52.5;
    // Actual gives only the last record.
    EXPECT_EQ(Max("1"), "52.5");
    EXPECT_EQ(Actual("1"), "48.0");
}

TEST_F(MaxTest, AllFourSourcesFromTheirSecondCharacter) {
    file.bytes = Log(Line("45.0", "1200", "1.35", "980") + Line("44.0", "1300", "1.30", "1010"));
    EXPECT_EQ(Max("1"), "45.0");
    EXPECT_EQ(Max("2"), "1300");
    EXPECT_EQ(Max("3"), "1.35");
    EXPECT_EQ(Max("4"), "1010");
}

struct SequenceCase {
    const char* what;
    std::vector<std::string> values;
    const char* max;
    // A case overrides the unit where the bytes behind the value matter. With "+C", "+99999999" is
    // followed by a second sign, and the cut then drops that sign.
    const char* unit = "\xB0" "C";
};

std::ostream& operator<<(std::ostream& os, const SequenceCase& c) { return os << c.what; }

// The values with many low ones after each (more than a piece of the log's lines),
// so that every value is read in a piece after the one that set the maximum it meets.
std::vector<std::string> ApartInPieces(std::vector<std::string> values) {
    std::vector<std::string> apart;
    for (const std::string& v : values) {
        apart.push_back(v);
        apart.insert(apart.end(), 1000, "1");
    }
    return apart;
}

class MaxSequenceTest : public MaxTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(MaxSequenceTest, RanksNumbersAsNumbers) {
    LogSource1(GetParam().values, GetParam().unit);
    EXPECT_EQ(Max("1"), GetParam().max) << GetParam().what;
    clock.now += 5 * kSecond;  // the same records again move nothing
    EXPECT_EQ(Max("1"), GetParam().max) << GetParam().what;
    // Two opens: each due call reads the file once, and the second pass over records already
    // folded leaves the maximum unchanged.
    EXPECT_EQ(file.opens, 2);
}

// "45.5" then "45.50" keeps "45.5", and the reverse order keeps "45.50". "-0" stays ahead of "0"
// and "+0.0". So a later value replaces the maximum only when it ranks strictly above, and the
// stored text is answered as written.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MaxSequenceTest,
    testing::Values(SequenceCase{"more digits", {"9.5", "10.0"}, "10.0"},
                    SequenceCase{"thousands", {"980", "1200"}, "1200"},
                    SequenceCase{"equal keeps the first", {"45.5", "45.50"}, "45.5"},
                    SequenceCase{"equal keeps the first, other way", {"45.50", "45.5"}, "45.50"},
                    SequenceCase{"negatives", {"-10", "-5", "-7"}, "-5"},
                    SequenceCase{"negatives alike but the fraction", {"-1.5", "-1.2", "-1.25"}, "-1.2"},
                    SequenceCase{"comma decimals", {"1,5", "1,25"}, "1,5"},
                    SequenceCase{"a word never hides a number", {"N/A", "52", "ZZZ"}, "52"},
                    SequenceCase{"words by byte order", {"abc", "abd", "ab"}, "abd"},
                    SequenceCase{"signs", {"+3", "-4", "2"}, "+3"},
                    SequenceCase{"zero and minus zero", {"0", "-0.0", "-1"}, "0"},
                    SequenceCase{"minus zero first", {"-0", "0", "+0.0"}, "-0"},
                    SequenceCase{"leading zeros", {"007", "7.0", "6.99"}, "007"},
                    SequenceCase{"leading zeros are no digits more", {"008", "9"}, "9"},
                    SequenceCase{"no digits after the point is a word", {"5.", "1"}, "1"},
                    SequenceCase{"high bytes rank high among words", {"\xE9t\xE9", "zzz"}, "\xE9t\xE9"},
                    // Candidates turned away by their digits, or not, against a maximum of 1 or more.
                    SequenceCase{"a fraction digit more", {"76.9", "76.8", "76.90", "76.95"}, "76.95"},
                    SequenceCase{"the same digits and more", {"76.95", "76.9", "76.9x", "76."}, "76.95"},
                    SequenceCase{"the same whole number", {"76.5", "76", "+76", "76,5"}, "76.5"},
                    SequenceCase{"a digit more in the whole part", {"99.9", "100", "98"}, "100"},
                    SequenceCase{"a sign or zeros before the digits", {"99", "+100", "0101", "-200", "102"}, "102"},
                    SequenceCase{"a plus before more digits", {"99", "+100"}, "+100"},
                    SequenceCase{"a sign right after eight digits", {"12345678", "+99999999"}, "+99999999", "+C"},
                    SequenceCase{"digits, then a word", {"12", "13a", "9", "1e3"}, "12"},
                    SequenceCase{"a comma after a point, the same whole part", {"55.0", "55,9"}, "55,9"},
                    SequenceCase{"the first eight bytes alike", {"12.345678", "12.345679"}, "12.345679"},
                    SequenceCase{"the same, pieces apart", ApartInPieces({"12.345678", "12.345679"}), "12.345679"},
                    SequenceCase{"sixteen nines, then seventeen digits",
                                 {"9999999999999999", "10000000000000000"}, "10000000000000000"},
                    SequenceCase{"sixteen digits and more",
                                 {"999999999999999", "1234567890123456", "1234567890123455", "12345678901234567"},
                                 "12345678901234567"}));

// The same for sources 2 to 4, whose number starts at the second character.
TEST_F(MaxTest, LaterSourcesRankFromTheirSecondCharacter) {
    std::string body;
    for (const char* v : {"76.9", "76.95", "100", "99.99", "+100.5", "1e9"})
        body += Line("1", v, v, v);
    file.bytes = Log(body);
    for (const char* n : {"2", "3", "4"})
        EXPECT_EQ(Max(n), "+100.5") << n;
}

TEST_F(MaxTest, MaximaSurviveALogWithLowerValues) {
    LogSource1({"45.0", "52.5"});
    EXPECT_EQ(Max("1"), "52.5");
    LogSource1({"30.0", "31.0"});
    // The second, lower log leaves the maximum at 52.5, because the state outlives the file's
    // contents, while Actual follows the new last record.
    EXPECT_EQ(Max("1"), "52.5");
    EXPECT_EQ(Actual("1"), "31.0");
}

TEST_F(MaxTest, FirstNonEmptyValueFillsTheEmptyMaximum) {
    // file.bytes starts empty, so this first due call finds no record and answers the empty
    // maximum.
    EXPECT_EQ(Max("1"), "");  // an empty file: no record
    file.bytes = Log("");
    clock.now += 5 * kSecond;
    EXPECT_EQ(Max("1"), "");
    LogSource1({"N/A"});
    // Any non-empty text ranks above the empty one, so even a word fills the maximum.
    EXPECT_EQ(Max("1"), "N/A");
}

// A kept field is never cut again: "-12345" cut once more would be "-123", a higher number.
TEST_F(MaxTest, KeptFieldsAreNeverCutAgain) {
    LogSource1({"-12345"});
    EXPECT_EQ(Max("1"), "-12345");
    // Three rounds show that the kept "-12345" stays as it is however often a re-read finds
    // nothing for source 1.
    for (int i = 0; i < 3; ++i) {
        file.bytes = Log("");  // rewritten down to its header
        clock.now += 5 * kSecond;
        EXPECT_EQ(Max("1"), "-12345");
        file.bytes = Log("d t 0");  // a record cut short before source 1
        clock.now += 5 * kSecond;
        EXPECT_EQ(Max("1"), "-12345");
    }
}

TEST_F(MaxTest, MaxAndActualKeepSeparateTimes) {
    LogSource1({"45.0"});
    // Only the first Max and the first Actual are due. The repeats one and two seconds later
    // answer what was kept, because each function keeps its own read timing.
    for (int i = 0; i < 3; ++i) {
        Max("1");
        Actual("1");
        clock.now += kSecond;
    }
    EXPECT_EQ(file.opens, 2);  // one pass each
}

TEST_F(MaxTest, InvalidAndFailedCalls) {
    strcpy(settings.sourcesText, "");
    settings::SplitSources(settings);
    EXPECT_EQ(Max("1"), "Invalid parameter");
    // With no sources listed, the call is refused before the file is ever opened.
    EXPECT_EQ(file.opens, 0);

    // Five sources are listed, yet only sources 1 to 4 are answered.
    strcpy(settings.sourcesText, "+a+b+c+d+e");
    settings::SplitSources(settings);
    LogSource1({"45.0"});
    EXPECT_EQ(Max("5"), "Invalid parameter");  // after a re-read that folded the maxima
    EXPECT_EQ(Max("1"), "45.0");

    file.exists = false;
    clock.now += 5 * kSecond;
    // A due call that cannot open the file answers the error.
    EXPECT_EQ(Max("1"), "Error opening the file");
    clock.now += kSecond;
    // One second later the call is not due, so it does not try the file again and gives the kept
    // 45.0.
    EXPECT_EQ(Max("1"), "45.0");
}

struct RankCase {
    // Both texts are already cut, so MakeRankKey drops no unit bytes from them.
    const char* candidate;  // cut fields
    const char* stored;
    int source;
    bool above;
};

std::ostream& operator<<(std::ostream& os, const RankCase& c) {
    return os << "'" << c.candidate << "' over '" << c.stored << "'";
}

class RankTest : public testing::TestWithParam<RankCase> {};

TEST_P(RankTest, OneTotalOrder) {
    const RankCase& c = GetParam();
    auto key = [&](const char* cut) { return logvalues::MakeRankKey(cut, static_cast<int>(strlen(cut)), c.source); };
    // RanksAbove is strict: for equal keys, such as "" and "" or "-0" and "0", it gives false.
    EXPECT_EQ(logvalues::RanksAbove(key(c.candidate), key(c.stored)), c.above)
        << "'" << c.candidate << "' over '" << c.stored << "' for source " << c.source;
}

// The last pair differs only in the nineteenth digit, and the key still orders it.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RankTest,
    testing::Values(RankCase{"10.0", "9.5", 1, true}, RankCase{"9.5", "10.0", 1, false},
                    RankCase{"45.50", "45.5", 1, false}, RankCase{"45.51", "45.5", 1, true},
                    RankCase{"-5", "-10", 1, true}, RankCase{"-0", "0", 1, false},
                    RankCase{"0.001", "-0.001", 1, true}, RankCase{"1", "", 1, true},
                    RankCase{"", "", 1, false}, RankCase{"x", "", 1, true},
                    RankCase{"52", "N/A", 1, true}, RankCase{"N/A", "52", 1, false},
                    // Sources 2 to 4: the number is the text after the first character,
                    // which takes no part in ranking numbers...
                    RankCase{"#10", "$9", 2, true}, RankCase{"$9", "#10", 2, false},
                    RankCase{"~5", "#5", 3, false},
                    // ...but words rank by the whole cut field.
                    RankCase{"#", "", 2, true}, RankCase{"bx", "ay", 4, true},
                    RankCase{"1234567890123456789", "1234567890123456788", 1, true}));

}  // namespace
