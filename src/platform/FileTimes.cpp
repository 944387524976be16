#include "platform/FileTimes.h"

#include <algorithm>

namespace {

constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
constexpr int64_t kTicksPerSecond = 10000000;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t kEarliest = -static_cast<int64_t>(kUnixEpochTicks / kTicksPerSecond);
    if (seconds < kEarliest) return 0;
    // Times past the year 30828 stay at that limit, where the tick count still fits.
    constexpr int64_t kLatest = INT64_MAX / kTicksPerSecond - 1;
    if (seconds > kLatest) seconds = kLatest;
    int64_t ticks = seconds * kTicksPerSecond + FloorDiv(nanoseconds, 100);
    return ticks < -static_cast<int64_t>(kUnixEpochTicks) ? 0 : kUnixEpochTicks + ticks;
}

void UnixFromFileTime(uint64_t ticks, int64_t& seconds, int64_t& nanoseconds) {
    // Ticks past the year 30828 do not fit a signed count; keep them at that limit.
    int64_t sinceEpoch = ticks >= kUnixEpochTicks
                             ? static_cast<int64_t>(std::min<uint64_t>(ticks - kUnixEpochTicks, INT64_MAX))
                             : -static_cast<int64_t>(kUnixEpochTicks - ticks);
    seconds = FloorDiv(sinceEpoch, kTicksPerSecond);
    nanoseconds = (sinceEpoch - seconds * kTicksPerSecond) * 100;
}
