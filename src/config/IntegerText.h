// The integer conversion of stored texts: leading blanks, then either an
// optional sign and decimal digits or hexadecimal digits after "$" or "0x".
// Nothing may follow, and a number outside [min, max] does not convert (hex
// never wraps into negative numbers).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int64_t> ParseIntegerText(std::string_view text, int64_t min, int64_t max);
