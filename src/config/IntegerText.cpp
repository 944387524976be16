/*
 * Turns text into a 64-bit integer in two stages. The public function drops leading spaces and
 * settles base, sign and limit; a shared helper then builds the digits up as an unsigned
 * magnitude. Bad input comes back as an empty optional, not an exception.
 */
#include "config/IntegerText.h"

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accumulates the digits of `digits` in the given base; fails on an empty
// text, a non-digit or a magnitude above limit.
std::optional<uint64_t> ParseMagnitude(std::string_view digits, int base, uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    for (char c : digits) {
        int digit = HexDigitValue(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        // Tests before multiplying, so the product cannot wrap. With limit 127 and base 10, "127"
        // passes at its last digit (12 > (127 - 7) / 10 = 12 is false), while "128" fails (12 >
        // 11). The limit must not be below a digit.
        if (magnitude > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return std::nullopt;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return magnitude;
}

}  // namespace

std::optional<int64_t> ParseIntegerText(std::string_view text, int64_t min, int64_t max) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);

    const auto positiveLimit = static_cast<uint64_t>(max);
    if (text.front() == '$' || text.starts_with("0x")) {
        auto magnitude = ParseMagnitude(text.substr(text.front() == '$' ? 1 : 2), 16, positiveLimit);
        if (!magnitude) return std::nullopt;
        return static_cast<int64_t>(*magnitude);
    }
    bool negative = text.front() == '-';
    // Just one sign is dropped, so "+-5" fails on its second sign and "-" alone fails as empty.
    if (negative || text.front() == '+') text.remove_prefix(1);
    // -min computed in unsigned arithmetic so that INT64_MIN has a magnitude.
    uint64_t limit = negative ? 0 - static_cast<uint64_t>(min) : positiveLimit;
    auto magnitude = ParseMagnitude(text, 10, limit);
    if (!magnitude) return std::nullopt;
    return negative ? static_cast<int64_t>(0 - *magnitude) : static_cast<int64_t>(*magnitude);
}
