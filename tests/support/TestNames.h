// Names for the cases of parametrized tests, for the fourth argument of
// INSTANTIATE_TEST_SUITE_P. GoogleTest takes a case's name only from there
// (else it numbers the cases), allows letters, digits and '_' in it, and
// stops with "Duplicate parameterized test name" when two cases of a suite
// share one. TestName spells a case's text in those characters, readably and
// depending on the text alone, so a case keeps its name when others are added:
//
//   letters and digits       stay
//   space . , _ inside       separate words: one '_' for a run of them
//   other ASCII characters   a word each: * Star, ? Question, / Slash, - Minus
//                            (also space . , _ at the start or end: Dot, ...)
//   other characters         U and the code point in hex for UTF-8 (あ U3042),
//                            x and the byte in hex for bytes that are not
//   the empty text           Empty
//
// Words stand apart by one '_': "*.cpp" gives Star_cpp, "a*z.c" a_Star_z_c,
// "/Auto" Slash_Auto, ".cvsignore" Dot_cvsignore, "表.txt" U8868_txt. Texts
// are read as UTF-8, as literals are written in the sources; name Shift-JIS
// texts from their UTF-8 literal. Different texts can give the same name
// ("a b" and "a.b"); GoogleTest then refuses the suite, so the generator must
// add what sets the cases apart.
//
// CTest (gtest_discover_tests of CMake 3.25) shows a named case as
// "Suite.Test/Name  # GetParam() = <printed value>": give the parameter a
// PrintTo without addresses so that name stays stable too. A name of digits
// alone is taken for an index and replaced by the printed value there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace TestNameDetail {

// The word for an ASCII character other than a letter or digit; empty for
// control characters.
inline std::string_view Word(char c) {
    switch (c) {
        case ' ':
            return "Space";
        case '!':
            return "Bang";
        case '"':
            return "Quote";
        case '#':
            return "Hash";
        case '$':
            return "Dollar";
        case '%':
            return "Percent";
        case '&':
            return "And";
        case '\'':
            return "Apostrophe";
        case '(':
            return "Open";
        case ')':
            return "Close";
        case '*':
            return "Star";
        case '+':
            return "Plus";
        case ',':
            return "Comma";
        case '-':
            return "Minus";
        case '.':
            return "Dot";
        case '/':
            return "Slash";
        case ':':
            return "Colon";
        case ';':
            return "Semicolon";
        case '<':
            return "Less";
        case '=':
            return "Equals";
        case '>':
            return "Greater";
        case '?':
            return "Question";
        case '@':
            return "At";
        case '[':
            return "OpenBracket";
        case '\\':
            return "Backslash";
        case ']':
            return "CloseBracket";
        case '^':
            return "Caret";
        case '_':
            return "Underscore";
        case '`':
            return "Backquote";
        case '{':
            return "OpenBrace";
        case '|':
            return "Bar";
        case '}':
            return "CloseBrace";
        case '~':
            return "Tilde";
        default:
            return {};
    }
}

inline bool IsSeparator(char c) { return c == ' ' || c == '.' || c == ',' || c == '_'; }

inline bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

inline std::string Hex(uint32_t value, std::size_t minDigits) {
    std::string digits;
    for (; value != 0 || digits.size() < minDigits; value >>= 4) {
        digits.insert(digits.begin(), "0123456789ABCDEF"[value & 15]);
    }
    return digits;
}

// The code point of the well-formed UTF-8 sequence at text[at], of two to
// four bytes, and its length; 0 when there is none.
inline uint32_t Utf8At(std::string_view text, std::size_t at, std::size_t& length) {
    const uint8_t lead = static_cast<uint8_t>(text[at]);
    length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    uint32_t code = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const uint8_t next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (next & 0x3Fu);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : 0;
}

}  // namespace TestNameDetail

// A GoogleTest-safe, readable name for a text (see above).
inline std::string TestName(std::string_view text) {
    using namespace TestNameDetail;
    std::string name;
    const auto add = [&name](std::string_view word) {
        name += name.empty() ? "" : "_";
        name += word;
    };
    std::size_t first = 0;
    std::size_t end = text.size();
    for (; first < end && IsSeparator(text[first]); ++first) {
        add(Word(text[first]));
    }
    while (end > first && IsSeparator(text[end - 1])) {
        --end;
    }
    for (std::size_t at = first; at < end;) {
        const char c = text[at];
        std::size_t length = 1;
        if (IsSeparator(c)) {
            ++at;  // only parts words
        } else if (IsAlnum(c)) {
            while (at + length < end && IsAlnum(text[at + length])) {
                ++length;
            }
            add(text.substr(at, length));
            at += length;
        } else if (const uint32_t code = static_cast<uint8_t>(c) >= 0x80 ? Utf8At(text, at, length) : 0; code != 0) {
            add("U" + Hex(code, 4));
            at += length;
        } else if (static_cast<uint8_t>(c) < 0x80 && !Word(c).empty()) {
            add(Word(c));
            ++at;
        } else {
            add("x" + Hex(static_cast<uint8_t>(c), 2));
            ++at;
        }
    }
    for (; end < text.size(); ++end) {
        add(Word(text[end]));
    }
    return name.empty() ? "Empty" : name;
}
