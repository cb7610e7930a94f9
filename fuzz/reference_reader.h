// The log's reading rules as plainly as they can be written: one byte at a time,
// as a formatted-input loop reads them, every record kept; and Max's cut and rank,
// written here again on their own, so that a fault of the module's own shows. The
// tests and the fuzzers hold the reader, the value functions and Max to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "record/log_record.h"

namespace reference {

// The rules' numbers, written here again: a change of the module's own shows as a
// difference, not as the oracle moving with it. Only the record's layout is shared.
constexpr int kHeaderLineFeeds = 3;
constexpr int kFields = 7;       // a record
constexpr int kKeptBytes = 19;   // of a field's run
constexpr int kSources = 4;      // fields 4 to 7
static_assert(sizeof logvalues::LogRecord{}.fields / sizeof logvalues::LogRecord{}.fields[0] == kFields &&
                  sizeof logvalues::LogRecord{}.fields[0] > kKeptBytes,
              "a record holds seven fields of 19 bytes and a NUL");

struct Bytes {
    const unsigned char* data;
    size_t size;
    size_t pos = 0;
    bool eof = false;

    // The next byte, or -1 at the end of the data (its size, or a 0x1A byte).
    int Get() {
        if (pos >= size || data[pos] == 0x1A) {
            eof = true;
            return -1;
        }
        return data[pos++];
    }
    void Unget() { --pos; }
};

inline bool IsWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips white space; false at the end of the data.
inline bool SkipWhite(Bytes& in) {
    for (int c; (c = in.Get()) != -1;) {
        if (!IsWhite(c)) {
            in.Unget();
            return true;
        }
    }
    return false;
}

// Reads the log into record, handing every record to records and, where asked,
// the offset where each ends to ends.
inline void ReadLog(const unsigned char* data, size_t size, logvalues::LogRecord& record,
                    std::vector<logvalues::LogRecord>& records, std::vector<size_t>* ends = nullptr) {
    Bytes in{data, size};
    for (int lineFeeds = 0; lineFeeds < kHeaderLineFeeds;) {
        int c = in.Get();
        if (c == -1)
            return;
        lineFeeds += c == '\n';
    }
    while (!in.eof) {
        for (int f = 0; f < kFields && SkipWhite(in); ++f) {
            int stored = 0;
            for (int c; (c = in.Get()) != -1;) {
                if (IsWhite(c)) {
                    in.Unget();
                    break;
                }
                if (stored < kKeptBytes)
                    record.fields[f][stored++] = static_cast<char>(c);
            }
            record.fields[f][stored] = '\0';
        }
        SkipWhite(in);
        records.push_back(record);
        if (ends)
            ends->push_back(in.pos);
    }
}

// The value of source j + 1 (j from 0 to 3) is its field less a fixed count of
// bytes at the end; a field shorter than that stays whole.
inline std::string Cut(const std::string& field, int j) {
    static const size_t counts[4] = {2, 2, 4, 4};
    return field.size() >= counts[j] ? field.substr(0, field.size() - counts[j]) : field;
}

// Sources 2 to 4 answer from the second character.
inline std::string Answered(const std::string& cut, int j) {
    return j == 0 || cut.empty() ? cut : cut.substr(1);
}

// A decimal number as a sign and its digits written out to fixed places, so that
// two of them compare as texts: 24 places before the point and 24 after, more than
// a field holds.
struct Number {
    bool valid = false;
    bool negative = false;
    std::string places;
};

// [+-]digits, optionally '.' or ',' and digits: nothing else is a number.
inline Number ParseNumber(const std::string& text) {
    Number n;
    size_t i = 0;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        minus = text[i++] == '-';
    size_t wholeStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    std::string whole = text.substr(wholeStart, i - wholeStart), fraction;
    if (whole.empty())
        return n;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        size_t fractionStart = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        fraction = text.substr(fractionStart, i - fractionStart);
        if (fraction.empty())
            return n;
    }
    if (i != text.size())
        return n;
    n.valid = true;
    n.places = std::string(24 - whole.size(), '0') + whole + fraction + std::string(24 - fraction.size(), '0');
    n.negative = minus && n.places.find_first_not_of('0') != std::string::npos;  // -0 is 0
    return n;
}

// Whether the cut field candidate of source j + 1 ranks strictly above stored: a
// value whose answered text is a number above every other and by its value; other
// values by the unsigned bytes of the whole cut field.
inline bool Outranks(const std::string& candidate, const std::string& stored, int j) {
    Number a = ParseNumber(Answered(candidate, j)), b = ParseNumber(Answered(stored, j));
    if (a.valid != b.valid)
        return a.valid;
    if (!a.valid) {
        return std::lexicographical_compare(stored.begin(), stored.end(), candidate.begin(), candidate.end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                            });
    }
    if (a.negative != b.negative)
        return b.negative;
    return a.negative ? a.places < b.places : a.places > b.places;
}

// Folds the value of source j + 1 in field into its maximum.
inline void FoldValue(const std::string& field, int j, std::string& maximum) {
    std::string cut = Cut(field, j);
    if (Outranks(cut, maximum, j))
        maximum = cut;
}

using Maxima = std::array<std::string, kSources>;

// The maxima, from empty ones, of every value of records.
inline Maxima FoldMaxima(const std::vector<logvalues::LogRecord>& records) {
    Maxima maxima;
    for (const logvalues::LogRecord& r : records) {
        for (int j = 0; j < kSources; ++j)
            FoldValue(r.fields[kFields - kSources + j], j, maxima[j]);
    }
    return maxima;
}

}  // namespace reference
