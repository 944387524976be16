#include "util/Throttle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Throttle, LetsOneCallThroughPerIntervalCountedFromTheLastOneLetThrough) {
    TThrottle throttle(50ms);
    const TThrottle::Clock::time_point start{1h};
    struct Step {
        std::chrono::milliseconds at;
        bool due;
    };
    // 99 ms is not due although 50 ms have passed since the call at 49 ms:
    // the interval runs from the last call let through, at 50 ms.
    const Step steps[] = {{0ms, true},   {10ms, false}, {49ms, false}, {50ms, true},
                          {60ms, false}, {99ms, false}, {100ms, true}, {400ms, true}};
    for (const Step& step : steps) EXPECT_EQ(throttle.Due(start + step.at), step.due) << step.at.count() << " ms";
}

TEST(Throttle, TheFirstCallAndTheFirstAfterAResetAreDueAtAnyTime) {
    TThrottle throttle(100ms);
    const TThrottle::Clock::time_point early{};  // the clock's own start
    EXPECT_TRUE(throttle.Due(early));
    EXPECT_FALSE(throttle.Due(early + 1ms));
    throttle.Reset();
    EXPECT_TRUE(throttle.Due(early + 2ms));
    EXPECT_FALSE(throttle.Due(early + 3ms));
}

}  // namespace
