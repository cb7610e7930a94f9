// a and e: the answers to a log as the monitor writes it, and to the sources and
// source numbers a host may send. The fields and their answers are written by hand.
#include "qxhost/checks.h"
#include "qxhost/check_logs.h"

namespace qxhost {
namespace {

// One question to the plug-in, the answer a check expects and the label text that names it.
struct Asked {
    const char* function;  // "Actual" or "Max"
    const char* parameter;
    const char* expected;
    const char* what;
};

// Only the first letter decides: 'A' asks Actual, any other letter asks Max.
std::string AskedOf(Session& s, const Asked& a) {
    return a.function[0] == 'A' ? s.Actual(a.parameter) : s.Max(a.parameter);
}

// A header and three readings whose values take the forms the answers test: a sign, a comma, a
// word, values below zero and a long number; each "\xB0" ends its literal so the following C is
// not read as part of the hex escape.
const char* const kMonitorLog =
    "Quintavo hardware monitor log\r\n"
    "Date Time Counter GPU_temperature GPU_clock GPU_voltage Fan_speed\r\n"
    "----\r\n"
    "13.12.26 18:40:00 1 45,5\xB0" "C #1200MH #-2.5Volt #980_rpm\r\n"
    "13.12.26 18:40:01 2 52,25\xB0" "C #1250MH #-0.75Volt #12345678901234_rpm\r\n"
    "13.12.26 18:40:02 3 +48,0\xB0" "C #N/AMH #-1.25Volt #1020_rpm\r\n";

// Each answer follows from kMonitorLog, e.g. Max 2 of 1200, 1250 and N/A is 1250, as the word is
// not counted as a number.
const Asked kMonitorLogAnswers[] = {
    {"Actual", "1", "+48,0", "the last reading, with '+' and ','"},
    {"Max", "1", "52,25", "the highest of 45,5 52,25 +48,0"},
    {"Actual", "2", "N/A", "a word"},
    {"Max", "2", "1250", "1200 1250 N/A: numbers above a word"},
    {"Actual", "3", "-1.25", "below zero"},
    {"Max", "3", "-0.75", "the highest of -2.5 -0.75 -1.25"},
    {"Actual", "4", "1020", "the last reading"},
    {"Max", "4", "12345678901234", "a value as long as a field keeps"},
};

// The sources as the monitor may write them, and what a source number gets then.
struct SourcesForm {
    const char* sources;
    const char* what;
    Asked asked[2];
};

// Each form restarts the plug-in on the same one-reading log, whose sources 1 to 4 hold 41,0,
// 1200, 1.35 and 980; e.g. "+T+C+V" names three, so 3 expects 1.35 and 4 expects "Invalid
// parameter".
const SourcesForm kSourcesForms[] = {
    {kSources, "four",
     {{"Actual", "4", "980", "source 4"}, {"Actual", "5", "Invalid parameter", "source 5"}}},
    {"+Temp", "one",
     {{"Actual", "1", "41,0", "source 1"}, {"Max", "2", "Invalid parameter", "source 2"}}},
    {"+T+C+V", "three, no commas",
     {{"Actual", "3", "1.35", "source 3"}, {"Actual", "4", "Invalid parameter", "source 4"}}},
    {"+A,+B,+C,+D,+E,+F", "six",
     {{"Max", "4", "980", "source 4"}, {"Actual", "5", "Invalid parameter", "source 5, past four"}}},
    {"Temp,Clock", "names without '+'",
     {{"Actual", "1", "Invalid parameter", "source 1"}, {"Max", "1", "Invalid parameter", "source 1"}}},
    {"", "empty",
     {{"Actual", "1", "Invalid parameter", "source 1"}, {"Max", "1", "Invalid parameter", "source 1"}}},
};

// The source numbers a host may send, with the four sources of the log.
const Asked kNumbers[] = {
    {"Actual", "0", "Invalid parameter", "\"0\""},
    {"Actual", "5", "Invalid parameter", "\"5\""},
    {"Actual", " 2", "1200", "\" 2\""},
    {"Actual", "2x", "1200", "\"2x\""},
    {"Max", "+3", "1.35", "\"+3\""},
    {"Actual", "-1", "Invalid parameter", "\"-1\""},
    {"Actual", "", "Invalid parameter", "\"\""},
    {"Max", "99999999999", "Invalid parameter", "\"99999999999\""},
};

}  // namespace

// A failed write or start still gives every answer a line, each got as "(no start)" against what
// it expects.
void CheckLogAsWritten(Session& s) {
    bool started = WriteLog(s.Log(), kMonitorLog) && s.Start(kSources);
    for (const Asked& a : kMonitorLogAnswers)
        s.Expect(std::string(a.function) + " " + a.parameter + " of a log as the monitor writes it (" + a.what + ")",
                 a.expected, started ? AskedOf(s, a) : "(no start)");
}

// The log is written once; each form starts the plug-in on it again with its own sources.
void CheckSourcesAndNumbers(Session& s) {
    bool written = WriteLog(s.Log(), Header() + Reading(1, "41,0", "1200", "1.35", "980"));
    for (const SourcesForm& form : kSourcesForms) {
        bool started = written && s.Start(form.sources);
        for (const Asked& a : form.asked)
            s.Expect(std::string(a.function) + " of " + a.what + ", Sources \"" + form.sources + "\" (" + form.what + ")",
                     a.expected, started ? AskedOf(s, a) : "(no start)");
    }
    // With four sources, " 2" and "2x" expect what "2" gives and "+3" what "3" gives, while 0, 5,
    // -1, "" and an overlong number expect "Invalid parameter".
    bool started = written && s.Start(kSources);
    for (const Asked& a : kNumbers)
        s.Expect(std::string(a.function) + " " + a.what + ", four sources", a.expected,
                 started ? AskedOf(s, a) : "(no start)");
}

}  // namespace qxhost
