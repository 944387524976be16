/*
 * Character-aware scans of Shift-JIS text. They step from the front with SjisCharLength, because
 * whether a byte is a second byte depends on what stands before it. TrimText works on plain bytes,
 * and FindLastSjisOf does too once IsAscii has ruled out double-byte characters.
 */
#include "util/Sjis.h"

#include <algorithm>

std::string TrimText(std::string_view text) {
    std::size_t begin = 0;
    // Cutting bytes from the back cannot split a well-formed character: a second byte is 0x40 or
    // above, and the cut stops above 0x20.
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return std::string(text.substr(begin, end - begin));
}

bool IsAscii(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::size_t FindLastSjisOf(std::string_view text, std::string_view chars) {
    // Without a byte of 0x80 or above every byte is a character of its own,
    // as in most paths of a source tree.
    std::size_t found = std::string_view::npos;
    if (IsAscii(text)) {
        for (const char c : chars)
            if (const std::size_t at = text.rfind(c);
                at != std::string_view::npos && (found == std::string_view::npos || at > found))
                found = at;
        return found;
    }
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i)) {
        // A later hit overwrites an earlier one. The length test skips double-byte characters
        // whose lead byte equals a byte of chars.
        if (chars.find(text[i]) != std::string_view::npos && SjisCharLength(text, i) == 1) found = i;
    }
    return found;
}

std::size_t FindFirstSjisOf(std::string_view text, std::string_view chars, std::size_t from) {
    // The scan starts at 0 even for a large from, since from itself may point at a second byte.
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i)) {
        if (i >= from && SjisCharLength(text, i) == 1 && chars.find(text[i]) != std::string_view::npos) return i;
    }
    return std::string_view::npos;
}

bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size();) {
        std::size_t length = SjisCharLength(a, i);
        // Equal sizes do not mean equal boundaries: 83 41 is one character, 41 83 is two.
        if (length != SjisCharLength(b, i)) return false;
        if (length == 2 ? a.substr(i, 2) != b.substr(i, 2) : fold(a[i]) != fold(b[i])) return false;
        i += length;
    }
    return true;
}
