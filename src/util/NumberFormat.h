// Number texts shown to the user and written into reports; ASCII only.
#pragma once

#include <cstdint>
#include <string>

// Decimal digits with ',' before every `group` digits counted from the right.
std::string FormatThousands(int64_t value, int group = 3);

// The fixed format F(x): at most 5 significant digits and at most 2 decimals,
// rounded half away from zero on the exact decimal expansion of x; scientific
// form when more than 5 digits stand before the point.
std::string FormatFixed(double x);

// The part of the exact decimal expansion of x >= 0 that FormatFixed looks
// at: the integer digits, a point, the first three decimals, and a final "1"
// when any later digit is nonzero ("0.3331" for 1/3).
std::string DecimalThousandths(double x);

// Byte size with a unit stepping by 1024 strictly above 1024: "1.50KB".
std::string FormatByteSize(int64_t value);
