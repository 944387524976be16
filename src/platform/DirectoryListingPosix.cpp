#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/NativeFile.h"

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    return EntryKind::Other;
}

// A link that leads nowhere is something other than a file; any other
// refusal leaves the entry unexamined.
EntryKind KindOfFailedLookup(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP ? EntryKind::Other : EntryKind::Unexamined;
}

// What a link or an entry of a file system without types in its listing is.
void ExamineEntry(int directory, TDirectoryEntry& entry, unsigned char type) {
    struct stat st;
    entry.IsLink = type == DT_LNK;
    if (type == DT_UNKNOWN) {
        if (fstatat(directory, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.Kind = EntryKind::Unexamined;
            return;
        }
        entry.IsLink = S_ISLNK(st.st_mode);
    }
    entry.Kind =
        fstatat(directory, entry.Name.c_str(), &st, 0) == 0 ? KindOfMode(st.st_mode) : KindOfFailedLookup(errno);
}

}  // namespace

TDirectoryHandle::TDirectoryHandle(TDirectoryHandle&& other) noexcept : native_(other.native_) { other.native_ = -1; }

TDirectoryHandle& TDirectoryHandle::operator=(TDirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) close(native_);
        native_ = other.native_;
        other.native_ = -1;
    }
    return *this;
}

TDirectoryHandle::~TDirectoryHandle() {
    if (IsOpen()) close(native_);
}

TDirectoryHandle TDirectoryHandle::Open(const std::filesystem::path& directory) {
    return TDirectoryHandle(open(directory.c_str(), kDirectoryFlags));
}

TDirectoryHandle TDirectoryHandle::OpenDirectory(const std::string& name) const {
    return TDirectoryHandle(IsOpen() ? openat(native_, name.c_str(), kDirectoryFlags) : -1);
}

TFileHandle TDirectoryHandle::OpenFile(const std::string& name) const {
    TFileFacts unused;
    return OpenFile(name, unused);
}

TFileHandle TDirectoryHandle::OpenFile(const std::string& name, TFileFacts& facts) const {
    if (!IsOpen()) return TFileHandle();
    // O_NONBLOCK lets a FIFO without a writer open at once, to be refused below.
    int descriptor = openat(native_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    TFileHandle file = TNativeFile::Adopt(descriptor);
    auto found = file.IsOpen() ? FactsOfRegularFile(descriptor) : std::nullopt;
    if (!found) return TFileHandle();
    facts = *found;
    return file;
}

std::optional<std::vector<TDirectoryEntry>> TDirectoryHandle::List() const {
    // A duplicate shares the handle's read position, which nothing else uses:
    // rewound, it lists from the start. (Opening "." instead would need the
    // right to search the folder, which reading its names does not.)
    int descriptor = IsOpen() ? fcntl(native_, F_DUPFD_CLOEXEC, 0) : -1;
    DIR* stream = descriptor >= 0 ? fdopendir(descriptor) : nullptr;
    if (!stream) {
        if (descriptor >= 0) close(descriptor);
        return std::nullopt;
    }
    rewinddir(stream);
    std::vector<TDirectoryEntry> entries;
    while (struct dirent* item = readdir(stream)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        TDirectoryEntry entry;
        entry.Name = std::move(name);
        if (item->d_type == DT_REG)
            entry.Kind = EntryKind::File;
        else if (item->d_type == DT_DIR)
            entry.Kind = EntryKind::Directory;
        else if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN)
            ExamineEntry(native_, entry, item->d_type);
        entries.push_back(std::move(entry));
    }
    closedir(stream);
    std::sort(entries.begin(), entries.end(),
              [](const TDirectoryEntry& a, const TDirectoryEntry& b) { return ListOrderLess(a.Name, b.Name); });
    return entries;
}

std::optional<TDirectoryId> TDirectoryHandle::Id() const {
    struct stat st;
    if (!IsOpen() || fstat(native_, &st) != 0) return std::nullopt;
    return TDirectoryId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

LockResult TDirectoryHandle::TryLock() { return IsOpen() ? TryLockDescriptor(native_) : LockResult::Unsupported; }

bool TDirectoryHandle::RemoveUnlockedFile(const std::string& name) const {
    if (!IsOpen()) return false;
    // Opened for writing: some file systems lock only what a handle may write.
    int descriptor = openat(native_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    TFileHandle file = TNativeFile::Adopt(descriptor);
    struct stat st;
    if (!file.IsOpen() || fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Removed while the lock is held, so no run can take the file up in between.
    return file.TryLock() == LockResult::Locked && unlinkat(native_, name.c_str(), 0) == 0;
}

std::optional<std::vector<TDirectoryEntry>> ListDirectory(const std::filesystem::path& directory) {
    return TDirectoryHandle::Open(directory).List();
}
