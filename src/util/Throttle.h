// A rate limit for what a run shows while it works: gauges, progress lines
// and message pumps are asked for far more often than anyone can see them
// change, so each lets through one call per interval. The interval is each
// caller's own; the rule is kept here once.
#pragma once

#include <chrono>
#include <optional>

class TThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit TThrottle(std::chrono::milliseconds interval) : interval_(interval) {}

    // True on the first call, and then once at least the interval has passed
    // since the last call that returned true.
    bool Due() { return Due(Clock::now()); }
    bool Due(Clock::time_point now);
    // The next call is due whenever it comes (a new run's first one).
    void Reset() { last_.reset(); }

private:
    std::chrono::milliseconds interval_;
    std::optional<Clock::time_point> last_;
};
