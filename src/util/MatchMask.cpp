#include "util/MatchMask.h"

#include "util/Sjis.h"

#include <algorithm>
#include <string>

namespace {

struct SplitName {
    std::string_view base;
    std::string_view extension;
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

SplitName SplitMask(std::string_view mask) {
    std::size_t dot = LastPos(".", mask);
    if (dot == 0) return {mask, "*"};
    std::string_view after = mask.substr(dot);
    std::string_view extension = after.empty() ? std::string_view("*") : after;
    if (dot == 1) return {"*", extension};
    return {mask.substr(0, dot - 1), extension};
}

SplitName SplitFileName(std::string_view name) {
    std::size_t dot = LastPos(".", name);
    if (dot == 0) return {name, ""};
    return {name.substr(0, dot - 1), name.substr(dot)};
}

bool MatchPart(std::string_view part, std::string_view mask) {
    std::size_t p = 0;
    std::size_t m = 0;
    for (;;) {
        if (m < mask.size() && mask[m] == '*') return true;
        if (p >= part.size() || m >= mask.size()) return p >= part.size() && m >= mask.size();
        if (mask[m] == '?') {
            p += SjisCharLength(part, p);
            ++m;
        } else if (SjisCharLength(mask, m) == 2) {
            if (part.size() - p < 2 || part[p] != mask[m] || part[p + 1] != mask[m + 1]) return false;
            p += 2;
            m += 2;
        } else {
            if (UpperAscii(part[p]) != UpperAscii(mask[m])) return false;
            ++p;
            ++m;
        }
    }
}

// One character of a name against one character of a mask, both whole:
// "?" takes any character, a double-byte character only itself, a
// single-byte one itself in either case.
bool SameCharacter(std::string_view name, std::size_t n, std::string_view mask, std::size_t m) {
    const std::size_t length = SjisCharLength(mask, m);
    if (length == 1 && mask[m] == '?') return true;
    if (SjisCharLength(name, n) != length) return false;
    return length == 2 ? name.compare(n, 2, mask, m, 2) == 0 : UpperAscii(name[n]) == UpperAscii(mask[m]);
}

// The whole name against the whole mask, stepping over both a character at a
// time. On a mismatch the last "*" takes one more character and the rest of
// the mask is tried again from there; an earlier "*" never needs to, as the
// last one can take whatever it would have.
bool MatchWholeName(std::string_view name, std::string_view mask) {
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos;  // the mask after the last "*" met
    std::size_t starName = 0;                       // where the name goes on after it
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && SameCharacter(name, n, mask, m)) {
            n += SjisCharLength(name, n);
            m += SjisCharLength(mask, m);
        } else if (starMask != std::string_view::npos) {
            starName += SjisCharLength(name, starName);
            n = starName;
            m = starMask;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

std::size_t LastPos(std::string_view part, std::string_view text) {
    if (part.empty() || part.size() > text.size()) return 0;
    if (IsAscii(text)) return text.rfind(part) + 1;  // npos + 1 is 0
    std::size_t found = 0;
    for (std::size_t i = 0; i + part.size() <= text.size(); i += SjisCharLength(text, i)) {
        if (text.compare(i, part.size(), part) == 0) found = i + 1;
    }
    return found;
}

bool MatchMask(std::string_view name, std::string_view mask) {
    std::size_t separator = FindLastSjisOf(name, "\\:/");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    SplitName n = SplitFileName(name);
    SplitName m = SplitMask(mask);
    return MatchPart(n.base, m.base) && MatchPart(n.extension, m.extension);
}

// Calls `visit` with every mask of a list separated by ';' or ','; stops at true.
template <typename Visit>
bool AnyMask(std::string_view list, Visit visit) {
    if (list.empty()) return false;
    // The list read as if it ended in ';' (so a final ',' leaves an empty mask).
    const std::size_t closedSize = list.size() + (list.back() == ';' ? 0 : 1);
    for (std::size_t start = 0; start < closedSize;) {
        const std::size_t end = std::min(list.find_first_of(";,", start), list.size());
        if (visit(list.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

bool MatchMaskList(std::string_view name, std::string_view list) {
    return AnyMask(list, [&](std::string_view mask) { return !IsFolderMask(mask) && MatchMask(name, mask); });
}

namespace {

// The path a mask with a separator names, '\\' between its parts and none at its end.
std::string PathOfMask(std::string_view mask) {
    std::string path(mask);
    // '/' is never the second byte of a Shift-JIS character; '\\' may be.
    for (char& c : path)
        if (c == '/') c = '\\';
    while (!path.empty() && FindLastSjisOf(path, "\\") == path.size() - 1) path.pop_back();
    return path;
}

bool NamesPath(std::string_view archiveName, std::string_view path) {
    if (path.empty() || !archiveName.starts_with(path)) return false;
    // The byte after a whole path begins a character: a '\\' there separates.
    return archiveName.size() == path.size() || archiveName[path.size()] == '\\';
}

}  // namespace

bool MatchPathOrMaskList(std::string_view archiveName, std::string_view list) {
    return AnyMask(list, [&](std::string_view mask) {
        if (FindFirstSjisOf(mask, "\\/") == std::string_view::npos) return MatchMask(archiveName, mask);
        return NamesPath(archiveName, PathOfMask(mask));
    });
}

bool IsFolderMask(std::string_view mask) { return !mask.empty() && FindLastSjisOf(mask, "\\/") == mask.size() - 1; }

bool MatchFolderMaskList(std::string_view folderName, std::string_view list) {
    return AnyMask(list, [&](std::string_view mask) {
        // A separator alone names no folder.
        return IsFolderMask(mask) && mask.size() > 1 && MatchWholeName(folderName, mask.substr(0, mask.size() - 1));
    });
}
