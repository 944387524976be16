/*
 * Lets a call through and remembers its time; a refused call leaves that time unchanged, so
 * frequent asking cannot delay the next one.
 */
#include "util/Throttle.h"

bool TThrottle::Due(Clock::time_point now) {
    if (last_ && now - *last_ < interval_) return false;
    last_ = now;
    return true;
}
