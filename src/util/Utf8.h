// Decoding UTF-8 one character at a time, for names that must be shown even
// where they hold a character another encoding lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Length of the well-formed UTF-8 sequence at pos; 1 for a stray byte.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

// The code point of one well-formed sequence as Utf8SequenceLength measured it.
uint32_t Utf8CodePoint(std::string_view sequence);
