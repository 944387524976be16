// A file's three times as the archive records them: FILETIME ticks, 100 ns
// each since 1601-01-01 UTC, and their arithmetic against Unix times.
#pragma once

#include <cstdint>

struct TFileTimes {
    uint64_t Creation = 0;
    uint64_t LastAccess = 0;
    uint64_t LastWrite = 0;
    bool operator==(const TFileTimes&) const = default;
};

// FILETIME ticks and Unix seconds plus nanoseconds; ticks before 1601 clamp to 0.
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void UnixFromFileTime(uint64_t ticks, int64_t& seconds, int64_t& nanoseconds);
