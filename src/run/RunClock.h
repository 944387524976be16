// The time a run reads: the system's, unless a test sets a clock of its own,
// and the local calendar time its archives are named and aged by.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

using TRunClock = std::function<std::time_t()>;

// The system's clock, the default of every run.
std::time_t SystemTime();

// `moment` in the local time zone.
std::tm LocalTime(std::time_t moment);

// A file time as the window shows it: "2026/12/17 13:54:10", local time.
std::string LocalTimeText(uint64_t fileTime);
