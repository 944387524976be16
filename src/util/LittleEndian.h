// Little-endian fields appended to a byte string, as the checksum trailer and
// the file index store them: one copy on a little-endian machine, byte by
// byte elsewhere.
#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

template <typename T>
void AppendLittleEndian(std::string& out, T value) {
    static_assert(std::is_integral_v<T>);
    char bytes[sizeof(T)];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &value, sizeof(T));
    } else {
        using U = std::make_unsigned_t<T>;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<char>((static_cast<U>(value) >> (8 * i)) & 0xFF);
    }
    out.append(bytes, sizeof(T));
}
