// The CPU time this process has used, user and system, in milliseconds: the
// window benches print it beside the wall time of each round.
#pragma once

#include <sys/resource.h>

inline double CpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
