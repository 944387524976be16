#include "util/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(FormatThousands, GroupsOfThree) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatThousands(value, 3), text) << value;
}

TEST(FormatFixed, RoundsToFiveSignificantDigitsAndTwoDecimals) {
    const std::pair<double, const char*>
        cases[] =
            {
                {1.5, "1.50"},         {33.3333, "33.33"},   {0.004, "0.00"},       {0.005, "0.01"},
                {150, "150.00"},       {1000.56, "1000.60"}, {1023.996, "1024.00"}, {99999.996, "1E5"},
                {123400, "1.234E5"},   {0, "0.00"},          {-1.5, "-1.50"},       {12345.6, "12346.00"},
                {1234567, "1.2346E6"}, {100000, "1E5"},  // the double nearest 0.995 lies just below it
                {0.995, "0.99"},
            };
    for (const auto& [x, text] : cases) EXPECT_EQ(FormatFixed(x), text) << x;
}

TEST(FormatByteSize, StepsUnitsOnlyAbove1024) {
    const int64_t k = 1024;
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0B"},
        {7, "7B"},
        {999, "999B"},
        {1000, "1000B"},
        {1024, "1024B"},
        {1025, "1.00KB"},
        {1536, "1.50KB"},
        {k * k, "1024.00KB"},
        {k * k + 1, "1.00MB"},
        {1234567, "1.18MB"},
        {k * k * k, "1024.00MB"},
        {k * k * k * k, "1024.00GB"},
        {k * k * k * k * k, "1024.00TB"},
        {k * k * k * k * k + 1, "1.00?B"},
        {-5, "-5B"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatByteSize(value), text) << value;
}

}  // namespace
