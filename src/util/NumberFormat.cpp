#include "util/NumberFormat.h"

#include <algorithm>
#include <cstdio>

std::string FormatThousands(int64_t value, int group) {
    // Work on the magnitude as unsigned so the smallest value needs no special case.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() * 2);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        std::size_t left = digits.size() - i;
        if (i > 0 && group > 0 && left % static_cast<std::size_t>(group) == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

namespace {

// Adds one unit of the last digit to a decimal digit string; may grow it.
void IncrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::string StripLeadingZeros(std::string digits) {
    std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "" : digits.substr(first);
}

std::string Scientific(const std::string& significant, int exponent) {
    std::string rest = significant.substr(1, 4);
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
    std::string out(1, significant[0]);
    if (!rest.empty()) out += "." + rest;
    return out + "E" + std::to_string(exponent);
}

// The decimal expansion of x >= 0 as far as FormatFixed looks: its integer
// digits, its first three decimals and whether any digit is nonzero. glibc
// rounds a double's exact expansion at the precision asked; rounding at the
// 24th decimal could change those digits only through a carry over twenty
// nines, that is for a double less than 1e-23 below a multiple of 0.001, and
// none lies that close (the gap is a nonzero multiple of the double's unit in
// the last place divided by 125, above 1e-21). The full expansion, printed per
// file of a report, cost a visible share of a backup.
std::string DecimalExpansion(double x) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.24f", x);
    return buffer;
}

}  // namespace

std::string FormatFixed(double x) {
    bool negative = x < 0;
    std::string text = DecimalExpansion(negative ? -x : x);
    std::size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1);
    int pointPos = static_cast<int>(point);
    std::size_t first = digits.find_first_not_of('0');
    std::string sign = negative ? "-" : "";
    if (first == std::string::npos) return sign + "0.00";

    int exponent = pointPos - 1 - static_cast<int>(first);
    int decimals = std::min(2, 4 - exponent);
    int kept = pointPos + decimals;  // digits kept, counted from the front
    std::string rounded = kept > 0 ? digits.substr(0, static_cast<std::size_t>(kept)) : "0";
    char dropped =
        kept >= 0 && static_cast<std::size_t>(kept) < digits.size() ? digits[static_cast<std::size_t>(kept)] : '0';
    if (dropped >= '5') IncrementDigits(rounded);
    rounded = StripLeadingZeros(rounded);
    if (rounded.empty()) return sign + "0.00";

    if (decimals < 0) rounded.append(static_cast<std::size_t>(-decimals), '0');
    int scale = std::max(decimals, 0);
    int integerDigits = static_cast<int>(rounded.size()) - scale;
    if (integerDigits > 5) return sign + Scientific(rounded, integerDigits - 1);

    if (integerDigits <= 0) rounded.insert(0, static_cast<std::size_t>(1 - integerDigits), '0');
    std::size_t split = rounded.size() - static_cast<std::size_t>(scale);
    std::string fraction = rounded.substr(split);
    fraction.append(2 - fraction.size(), '0');
    return sign + rounded.substr(0, split) + "." + fraction;
}

std::string FormatByteSize(int64_t value) {
    double x = static_cast<double>(value);
    int unit = -1;
    while (x > 1024) {
        x /= 1024;
        ++unit;
    }
    if (unit == -1) return std::to_string(value) + "B";
    static const char* const kUnits[] = {"K", "M", "G", "T"};
    return FormatFixed(x) + (unit < 4 ? kUnits[unit] : "?") + "B";
}
