// One record of the monitoring log: seven fields of at most 19 characters.
#pragma once

#include <cstdint>

namespace logvalues {

constexpr int kHeaderLineFeeds = 3;  // the header: the lines up to the third line feed
constexpr int kFieldCount = 7;   // fields of one record
constexpr int kFieldSize = 20;   // 19 characters and NUL
constexpr int kValueSources = 4; // sources 1 to 4 are fields 4 to 7
constexpr int kFirstValueField = kFieldCount - kValueSources;  // index of field 4
constexpr unsigned char kEndOfData = 0x1A;  // ends the data: it and what follows are never read

struct LogRecord {
    char fields[kFieldCount][kFieldSize];
};

// The field after field (0 to 6) in the run of records: field 0 after field 6.
inline int NextField(int field) {
    return field == kFieldCount - 1 ? 0 : field + 1;
}

// The source (1 to 4) whose value field (3 to 6) is field.
inline int SourceOfField(int field) {
    return field - kFirstValueField + 1;
}

// A field keeps the first 19 bytes of its run: how many of a run of length bytes.
inline uint32_t StoredLength(uint32_t length) {
    return length < kFieldSize - 1 ? length : kFieldSize - 1;
}

}  // namespace logvalues
