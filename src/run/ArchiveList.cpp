#include "run/ArchiveList.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/DirectoryListing.h"
#include "platform/Rename.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

namespace {

// The base name of a listed archive, or none for anything else in the folder.
std::optional<std::string> ArchiveBaseName(const TDirectoryEntry& entry) {
    const std::string_view name = entry.Name;
    if (entry.Kind != EntryKind::File || entry.IsLink || name.front() == '.') return std::nullopt;
    if (!name.ends_with(kArchiveExtension)) return std::nullopt;
    return SjisPath(std::string(name.substr(0, name.size() - kArchiveExtension.size())));
}

std::optional<fs::path> ArchivePath(const std::string& setFolder, const std::string& name) {
    return NativePath(MakeArchivePath(setFolder, name));
}

}  // namespace

std::vector<std::string> ListArchiveNames(const std::string& setFolder) {
    std::vector<std::string> names;
    const std::optional<fs::path> folder = NativePath(setFolder);
    if (!folder) return names;
    const auto entries = ListDirectory(*folder);
    if (!entries) return names;
    for (const TDirectoryEntry& entry : *entries) {
        if (auto base = ArchiveBaseName(entry)) names.push_back(std::move(*base));
    }
    // The listing's order folds ASCII case; the chooser shows plain byte order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string NewestDatedArchive(const std::string& setFolder) {
    const std::vector<std::string> names = ListArchiveNames(setFolder);
    // Date names sort by date within their century, which is all they tell.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        if (IsArchiveDateName(*name)) return *name;
    return {};
}

bool DeleteArchive(const std::string& setFolder, const std::string& name) {
    const std::optional<fs::path> path = ArchivePath(setFolder, name);
    std::error_code error;
    return path && fs::remove(*path, error);
}

bool RenameArchive(const std::string& setFolder, const std::string& oldName, const std::string& newName) {
    // '/' is never the second byte of a Shift-JIS character, so a plain search finds every separator.
    if (newName.empty() || newName.find('/') != std::string::npos) return false;
    const std::optional<fs::path> from = ArchivePath(setFolder, oldName);
    const std::optional<fs::path> to = ArchivePath(setFolder, newName);
    return from && to && RenameNoReplace(*from, *to) == RenameResult::Renamed;
}
