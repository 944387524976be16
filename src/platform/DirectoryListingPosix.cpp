#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    return EntryKind::Other;
}

}  // namespace

std::optional<std::vector<TDirectoryEntry>> ListDirectory(const std::filesystem::path& directory) {
    DIR* stream = opendir(directory.c_str());
    if (!stream) return std::nullopt;
    std::vector<TDirectoryEntry> entries;
    while (struct dirent* item = readdir(stream)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        TDirectoryEntry entry;
        entry.Name = std::move(name);
        if (item->d_type == DT_REG) {
            entry.Kind = EntryKind::File;
        } else if (item->d_type == DT_DIR) {
            entry.Kind = EntryKind::Directory;
        } else if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat st;
            entry.IsLink = item->d_type == DT_LNK;
            if (item->d_type == DT_UNKNOWN && fstatat(dirfd(stream), entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry.IsLink = S_ISLNK(st.st_mode);
            if (fstatat(dirfd(stream), entry.Name.c_str(), &st, 0) == 0) entry.Kind = KindOfMode(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(stream);
    std::sort(entries.begin(), entries.end(),
              [](const TDirectoryEntry& a, const TDirectoryEntry& b) { return ListOrderLess(a.Name, b.Name); });
    return entries;
}

std::optional<TDirectoryId> DirectoryIdOf(const std::filesystem::path& directory) {
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return TDirectoryId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}
