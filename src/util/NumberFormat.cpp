#include "util/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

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

}  // namespace

namespace {

// x as whole thousandths and whether anything is left below them.
struct TThousandths {
    uint64_t Whole = 0;
    bool Rest = false;
};

// Exact, from integers: below 2^53 a double is m / 2^shift, m of 53 bits (a
// report formats a ratio per file; printf's full expansion cost a visible
// share). None at 2^53 and above, and for negative or not finite x.
std::optional<TThousandths> ExactThousandths(double x) {
    if (!(x >= 0 && x < 0x1p53)) return std::nullopt;
    int exponent = 0;
    const auto m = static_cast<uint64_t>(std::ldexp(std::frexp(x, &exponent), 53));
    const int shift = 53 - exponent;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 1000;
    if (shift >= 128) return TThousandths{0, m != 0};
    return TThousandths{static_cast<uint64_t>(scaled >> shift),
                        (scaled & ((static_cast<unsigned __int128>(1) << shift) - 1)) != 0};
}

}  // namespace

std::string DecimalThousandths(double x) {
    if (const std::optional<TThousandths> exact = ExactThousandths(x)) {
        char decimals[4];
        std::snprintf(decimals, sizeof decimals, "%03u", static_cast<unsigned>(exact->Whole % 1000));
        return std::to_string(exact->Whole / 1000) + "." + decimals + (exact->Rest ? "1" : "");
    }
    // Larger (or not finite): glibc rounds the exact expansion at the
    // precision asked, and a carry from the 24th decimal cannot reach the
    // third (no double lies within 1e-21 below a multiple of 0.001).
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.24f", x);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point == std::string::npos || text.size() < point + 4) return text;
    const bool rest = text.find_first_not_of('0', point + 4) != std::string::npos;
    return text.substr(0, point + 4) + (rest ? "1" : "");
}

std::string FormatFixed(double x) {
    // Below 1000 two decimals are always kept, rounded on the third: the
    // ratios of a report, straight from integers.
    if (x >= 0 && x < 1000) {
        const uint64_t thousandths = ExactThousandths(x)->Whole;
        const uint64_t hundredths = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
        const auto fraction = static_cast<char>(hundredths % 100);
        return std::to_string(hundredths / 100) + '.' + static_cast<char>('0' + fraction / 10) +
               static_cast<char>('0' + fraction % 10);
    }
    bool negative = x < 0;
    std::string text = DecimalThousandths(negative ? -x : x);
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
