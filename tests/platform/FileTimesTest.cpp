/*
 * Checks the conversion between Unix seconds with nanoseconds and FILETIME counts, which are 100
 * ns ticks since 1601. Exact pairs run in both directions, so one table shows the two functions to
 * be inverse for them. Times that do not fit the ticks run one way, because rounding and clamping
 * lose what the way back would need.
 */
#include <gtest/gtest.h>

#include "platform/FileTimes.h"

namespace {

TEST(FileTime, ConvertsBetweenUnixAndFiletime) {
    struct Case {
        int64_t seconds;
        int64_t nanoseconds;
        uint64_t ticks;
    };
    // Unix time 0 is 11644473600 s after 1601, hence 116444736000000000 ticks. Nanoseconds count
    // upward even before 1970: the tick just before it is -1 s plus 999999900 ns.
    const Case cases[] = {
        {0, 0, 116444736000000000ULL},  {1, 500, 116444736010000005ULL},
        {-1, 0, 116444735990000000ULL}, {-1, 999999900, 116444735999999999ULL},
        {-11644473600, 0, 0},           {1083502466, 123456700, 127279760661234567ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FileTimeFromUnix(c.seconds, c.nanoseconds), c.ticks);
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        UnixFromFileTime(c.ticks, seconds, nanoseconds);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(nanoseconds, c.nanoseconds);
    }
}

// Unix times a FILETIME cannot hold exactly: below a tick, before 1601.
TEST(FileTime, UnixTimesOutsideTheTicksRoundDownAndClamp) {
    struct Case {
        int64_t seconds;
        int64_t nanoseconds;
        uint64_t ticks;
    };
    const Case cases[] = {
        {0, 199, 116444736000000001ULL},
        {-1, 999999999, 116444735999999999ULL},
        {-11644473600, -100, 0},
        {-11644473601, 0, 0},
        {INT64_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanoseconds << " ns");
        EXPECT_EQ(FileTimeFromUnix(c.seconds, c.nanoseconds), c.ticks);
    }
}

TEST(FileTime, FarFutureTimesStayAtTheLargestSecond) {
    // A file system may hold such times.
    for (int64_t seconds : {int64_t{99999999999999}, INT64_MAX}) {
        // 99999999999999 s would need about 1e21 ticks, more than 64 bits hold; a wrapped product
        // could land below an ordinary date.
        uint64_t ticks = FileTimeFromUnix(seconds, 0);
        EXPECT_GT(ticks, FileTimeFromUnix(1700000000, 0));
        int64_t back = 0;
        int64_t nanoseconds = 0;
        UnixFromFileTime(ticks, back, nanoseconds);
        EXPECT_GT(back, int64_t{900000000000});
    }
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    UnixFromFileTime(UINT64_MAX, seconds, nanoseconds);
    EXPECT_GT(seconds, int64_t{900000000000});
    EXPECT_GE(nanoseconds, 0);
    EXPECT_LT(nanoseconds, 1000000000);
}

}  // namespace
