/*
 * Checks how numbers become text in two ways: tables of chosen values around the points where
 * rounding, grouping or the unit changes, and thousands of random values compared with a second
 * calculation. That calculation works on the decimal digits printed by glibc, so it adds no
 * floating-point rounding of its own. The random generators have fixed seeds, which makes a
 * failing value come up again in the next run.
 */
#include "util/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// Five significant digits are taken first and two decimals are written after: 1000.56 becomes
// 1000.6 and then "1000.60". From 100000 on the exponent form is used without trailing zeros, and
// 99999.996 reaches it by rounding up.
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

// glibc's exact decimal expansion of x.
std::string ExactExpansion(double x) {
    // No double needs more than 1074 decimals, so 1100 show its exact value. For huge values
    // snprintf cuts the text at 1199 characters, which drops only zeros: 1e300 has 301 digits
    // before the point and no fraction.
    char buffer[1200];
    std::snprintf(buffer, sizeof buffer, "%.1100f", x);
    return buffer;
}

// A report's ratio of packed to file bytes, in percent.
double RandomRatio(std::mt19937_64& random) {
    const auto packed = static_cast<int64_t>(random() % 3'000'000);
    // Adding 1 keeps the divisor above zero. The packed size may exceed the file size, so ratios
    // far above 100 occur too.
    const auto size = static_cast<int64_t>(1 + random() % 3'000'000);
    return static_cast<double>(packed) * 100.0 / static_cast<double>(size);
}

// Below 1000 (every ratio of a report) against the rule on glibc's exact expansion.
TEST(FormatFixed, KeepsTwoDecimalsOfTheExactExpansionBelowAThousand) {
    auto expected = [](double x) {
        const std::string text = ExactExpansion(x);
        const std::size_t point = text.find('.');
        // The value is counted in hundredths, and the third decimal alone decides the rounding.
        // 12.345 gives 1200 + 30 + 4 + 1 = 1235, so "12.35"; 0.995 is stored as 0.99499..., so its
        // third decimal is 4 and it stays "0.99".
        const int64_t hundredths = std::stoll(text.substr(0, point)) * 100 + (text[point + 1] - '0') * 10 +
                                   (text[point + 2] - '0') + (text[point + 3] >= '5' ? 1 : 0);
        char out[32];
        std::snprintf(out, sizeof out, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                      static_cast<long long>(hundredths % 100));
        return std::string(out);
    };
    std::mt19937_64 random(11);
    std::vector<double> values = {0.0, 0.005, 0.0049999, 0.995, 999.994, 999.995, 999.9999, 5e-324, 12.345};
    for (int i = 0; i < 20000; ++i) {
        const double ratio = RandomRatio(random);
        // From 1000 on, two decimals need more than five significant digits, so this simple rule
        // no longer applies.
        if (ratio < 1000) values.push_back(ratio);
        values.push_back(static_cast<double>(random() % 1'000'000'000) / 1e6);
    }
    for (const double x : values) ASSERT_EQ(FormatFixed(x), expected(x)) << x;
}

// The exact digits FormatFixed rounds, against glibc's exact expansion, for
// the ratios a report prints and for doubles of every magnitude.
TEST(DecimalThousandths, MatchesTheExactExpansion) {
    auto expected = [](double x) {
        const std::string text = ExactExpansion(x);
        const std::size_t point = text.find('.');
        // Three decimals are cut off, not rounded, and a "1" follows if any later digit is not
        // zero. 0.0005 gives "0.000" and then "1", so "0.0001", while 0.0 gives "0.000".
        return text.substr(0, point + 4) + (text.find_first_not_of('0', point + 4) != std::string::npos ? "1" : "");
    };
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0, 0.001, 0.0005, 0.995, 1e-300, 5e-324, 0x1p53 - 1, 0x1p53, 1e300, 33.333};
    for (int i = 0; i < 20000; ++i) {
        values.push_back(RandomRatio(random));
        double any = 0;
        // The mask clears the sign and the lowest exponent bit, so the exponent can never be all
        // ones, the pattern of infinity and NaN.
        const uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;  // finite, not negative
        std::memcpy(&any, &bits, sizeof any);
        // Below 1e30 the whole expansion fits the buffer of ExactExpansion.
        if (any < 1e30) values.push_back(any);
    }
    for (const double x : values) ASSERT_EQ(DecimalThousandths(x), expected(x)) << x;
}

// Exactly 1024 of a unit stays in that unit and one byte more moves on: k * k is "1024.00KB", k *
// k + 1 is "1.00MB". Past TB the unit letter is "?".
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
