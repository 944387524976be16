#include "run/RunClock.h"

std::time_t SystemTime() { return std::time(nullptr); }

std::tm LocalTime(std::time_t moment) {
    std::tm time{};
    localtime_r(&moment, &time);
    return time;
}
