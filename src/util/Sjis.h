// Shift-JIS (code page 932) byte rules shared by every scanner of the system.
// A lead byte at a character boundary starts a two-byte character whose second
// byte may look like '\', '|' or '[', so scans step over such characters whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool IsSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A byte that may follow a lead byte as the second byte of its character.
inline bool IsSjisTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Length in bytes of the character starting at pos: 2 for a lead byte that has
// a byte after it, else 1.
inline std::size_t SjisCharLength(std::string_view text, std::size_t pos) {
    return IsSjisLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Removes every byte 0x00-0x20 from both ends.
std::string TrimText(std::string_view text);

// True when no byte is 0x80 or above: then every byte is a character of its
// own, as in most paths of a source tree.
bool IsAscii(std::string_view text);

// Position of the last single-byte character of `chars` that stands at a
// character boundary, or npos.
std::size_t FindLastSjisOf(std::string_view text, std::string_view chars);

// Position of the first single-byte character of `chars` at a character
// boundary at or after `from`, or npos.
std::size_t FindFirstSjisOf(std::string_view text, std::string_view chars, std::size_t from = 0);

// True when both texts are the same with single-byte ASCII letters compared
// without case. A second byte is never folded: ア (83 41) and ヂ (83 61)
// differ although their second bytes are 'A' and 'a'.
bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b);
