#include "archive/ArchiveNames.h"

#include <cstdio>

#include "util/Encoding.h"
#include "util/Sjis.h"
#include "util/Utf8.h"

namespace {

constexpr char kNativeSeparator = '/';

// Bytes below 0x80 are the same characters in Shift-JIS (code page 932) and
// UTF-8, so most names need no converter at all.
std::optional<std::string> ToSjis(std::string_view utf8) {
    return IsAscii(utf8) ? std::optional<std::string>(utf8) : Utf8ToSjis(utf8);
}

// Converts character by character; `substitute` renders what Shift-JIS cannot hold.
template <typename Substitute>
std::string ConvertEach(std::string_view native, Substitute substitute) {
    if (auto whole = ToSjis(native)) return *whole;
    std::string out;
    for (std::size_t i = 0; i < native.size();) {
        std::size_t length = Utf8SequenceLength(native, i);
        std::string_view character = native.substr(i, length);
        auto sjis = Utf8ToSjis(character);
        if (sjis) {
            out += *sjis;
        } else {
            out += substitute(character);
        }
        i += length;
    }
    return out;
}

}  // namespace

NameProblem ToArchiveName(std::string_view relative, std::string& archiveName) {
    if (relative.find('\\') != std::string_view::npos) return NameProblem::Backslash;
    auto sjis = ToSjis(relative);
    if (!sjis) return NameProblem::NotShiftJis;
    // '/' is never the second byte of a double-byte character, so every one is a separator.
    for (char& c : *sjis)
        if (c == kNativeSeparator) c = '\\';
    archiveName = std::move(*sjis);
    return NameProblem::None;
}

std::string MaskName(std::string_view native) {
    return ConvertEach(native, [](std::string_view) { return std::string("?"); });
}

std::string DisplayName(std::string_view native) {
    return ConvertEach(native, [](std::string_view character) {
        char text[16];
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) >= 0x80) {
            std::snprintf(text, sizeof text, "<x%02X>", static_cast<unsigned char>(character[0]));
        } else {
            std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(Utf8CodePoint(character)));
        }
        return std::string(text);
    });
}

std::optional<TNameParts> SplitArchiveName(std::string_view name) {
    TNameParts parts;
    std::size_t start = 0;
    for (std::size_t pos = 0;; pos += SjisCharLength(name, pos)) {
        if (pos < name.size() && name[pos] != '\\') continue;
        std::string_view part = name.substr(start, pos - start);
        if (part.empty() || part == "." || part == ".." || part.find(kNativeSeparator) != std::string_view::npos)
            return std::nullopt;
        parts.Sjis.emplace_back(part);
        if (pos >= name.size()) break;
        start = pos + 1;
    }
    // One conversion for the whole name: a separating '\' stays '\', and a
    // second byte 0x5C turns into its character's code, never into '\'.
    auto native = IsAscii(name) ? std::optional<std::string>(name) : SjisToUtf8(name);
    if (!native) return std::nullopt;
    for (std::size_t from = 0;;) {
        std::size_t to = native->find('\\', from);
        parts.Native.push_back(native->substr(from, to - from));
        if (to == std::string::npos) break;
        from = to + 1;
    }
    if (parts.Native.size() != parts.Sjis.size()) return std::nullopt;
    return parts;
}
