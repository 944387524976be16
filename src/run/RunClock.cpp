/*
 * Turns clock readings and file times into local calendar time and its displayed text.
 */
#include "run/RunClock.h"

#include "platform/FileTimes.h"

std::time_t SystemTime() { return std::time(nullptr); }

std::tm LocalTime(std::time_t moment) {
    std::tm time{};
    localtime_r(&moment, &time);
    return time;
}

std::string LocalTimeText(uint64_t fileTime) {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    UnixFromFileTime(fileTime, seconds, nanoseconds);
    const std::tm time = LocalTime(static_cast<std::time_t>(seconds));
    // A four-digit year needs 19 characters and the terminator, which fit.
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &time);
    return text;
}
