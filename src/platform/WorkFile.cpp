/*
 * Builds and recognises the hidden names of work files, and removes those left unlocked in a
 * folder. WorkFileStem ends where the caller appends the unique letters; FinalNameOfWorkFile takes
 * the whole name apart, so both must keep one layout.
 */
#include "platform/WorkFile.h"

namespace {

constexpr std::string_view kMark = ".sorvane-";
// The longest name of one folder entry on the file systems we write to.
constexpr std::size_t kLongestName = 255;

}  // namespace

std::string WorkFileStem(std::string_view finalName) {
    // With six unique letters, 255 - 1 - 9 - 6 leaves 239 bytes; a longer final name is cut, and
    // FinalNameOfWorkFile then returns only that part.
    const std::size_t room = kLongestName - 1 - kMark.size() - kWorkFileUniqueLength;
    std::string stem = ".";
    stem += finalName.substr(0, room);
    stem += kMark;
    return stem;
}

std::string_view FinalNameOfWorkFile(std::string_view name) {
    const std::size_t tail = kMark.size() + kWorkFileUniqueLength;
    // The 2 stands for the dot and at least one byte of final name, so an empty result always
    // means no match.
    if (name.size() < 2 + tail || name.front() != '.') return {};
    if (name.substr(name.size() - tail, kMark.size()) != kMark) return {};
    if (!AreUniqueLetters(name.substr(name.size() - kWorkFileUniqueLength))) return {};
    return name.substr(1, name.size() - 1 - tail);
}

bool AreUniqueLetters(std::string_view letters) {
    if (letters.size() != kWorkFileUniqueLength) return false;
    for (char c : letters)
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z')) return false;
    return true;
}

int RemoveUnlockedFiles(const TDirectoryHandle& folder, const std::function<bool(std::string_view name)>& accepts) {
    auto entries = folder.List();
    if (!entries) return 0;
    int removed = 0;
    for (const TDirectoryEntry& entry : *entries)
        if (entry.Kind == EntryKind::File && !entry.IsLink && accepts(entry.Name) &&
            folder.RemoveUnlockedFile(entry.Name))
            ++removed;
    return removed;
}
