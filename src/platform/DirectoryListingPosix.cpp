#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/NativeFile.h"

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A folder met while resolving a link: looked through, never listed, so
// its search right is all it needs.
constexpr int kPassageFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// As the system itself follows at most (MAXSYMLINKS).
constexpr int kMostLinks = 40;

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

LinkEnd EndOfFailedLookup(int error) {
    return KindOfFailedLookup(error) == EntryKind::Other ? LinkEnd::Nowhere : LinkEnd::Unexamined;
}

std::optional<TDirectoryId> IdOf(int descriptor) {
    struct stat st;
    if (descriptor < 0 || fstat(descriptor, &st) != 0) return std::nullopt;
    return TDirectoryId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Whether `folder` is `tree` or lies below it, climbing ".." to the top of
// the file system; none when a step up is refused.
std::optional<bool> LiesWithin(int folder, const TDirectoryId& tree) {
    int current = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    std::optional<TDirectoryId> id = IdOf(current);
    std::optional<bool> within;
    while (id) {
        if (*id == tree) {
            within = true;
            break;
        }
        int parent = openat(current, "..", kPassageFlags);
        close(current);
        current = parent;
        std::optional<TDirectoryId> above = IdOf(current);
        if (above == id) {  // the top of the file system is its own parent
            within = false;
            break;
        }
        id = above;
    }
    if (current >= 0) close(current);
    return within;
}

// The text of a link; none when it cannot be read.
std::optional<std::string> ReadLink(int directory, const std::string& name) {
    std::string text(PATH_MAX, '\0');
    for (;;) {
        ssize_t length = readlinkat(directory, name.c_str(), text.data(), text.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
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
    return TDirectoryHandle(IsOpen() ? openat(native_, name.c_str(), kDirectoryFlags | O_NOFOLLOW) : -1);
}

TFileHandle TDirectoryHandle::OpenFile(const std::string& name) const {
    TFileFacts unused;
    return OpenFile(name, unused);
}

TFileHandle TDirectoryHandle::OpenFile(const std::string& name, TFileFacts& facts) const {
    if (!IsOpen()) return TFileHandle();
    // O_NONBLOCK lets a FIFO without a writer open at once, to be refused below.
    int descriptor = openat(native_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    TFileHandle file = TNativeFile::Adopt(descriptor);
    auto found = file.IsOpen() ? FactsOfRegularFile(descriptor) : std::nullopt;
    if (!found) return TFileHandle();
    facts = *found;
    return file;
}

std::optional<TFileFacts> TDirectoryHandle::FileFacts(const std::string& name) const {
    return IsOpen() ? FactsOfRegularFile(native_, name.c_str(), AT_SYMLINK_NOFOLLOW) : std::nullopt;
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

std::optional<TDirectoryId> TDirectoryHandle::Id() const { return IdOf(native_); }

TResolvedLink TDirectoryHandle::ResolveLink(const std::string& name, const TDirectoryId& tree) const {
    TResolvedLink link;
    TDirectoryHandle folder(IsOpen() ? fcntl(native_, F_DUPFD_CLOEXEC, 0) : -1);
    std::string leaf = name;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat st;
        if (!folder.IsOpen() || fstatat(folder.native_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            link.End = folder.IsOpen() ? EndOfFailedLookup(errno) : LinkEnd::Unexamined;
            return link;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                link.End = LinkEnd::Directory;
            } else if (!S_ISREG(st.st_mode)) {
                link.End = LinkEnd::NotRegular;
            } else if (std::optional<bool> within = LiesWithin(folder.native_, tree)) {
                link.End = *within ? LinkEnd::FileInside : LinkEnd::Outside;
                if (*within) {
                    link.Folder = std::move(folder);
                    link.Name = std::move(leaf);
                }
            } else {
                link.End = LinkEnd::Unexamined;
            }
            return link;
        }
        std::optional<std::string> text = ReadLink(folder.native_, leaf);
        if (!text) {
            link.End = EndOfFailedLookup(errno);
            return link;
        }
        // The folders on the way are the system's to resolve; only the last
        // one, where the link's end lies, is judged, and the end itself is
        // looked at there without following it.
        std::size_t slash = text->rfind('/');
        std::string way = slash == std::string::npos ? "." : slash == 0 ? "/" : text->substr(0, slash);
        leaf = slash == std::string::npos ? *text : text->substr(slash + 1);
        if (leaf.empty()) leaf = ".";  // "folder/" names the folder itself
        int next = openat(folder.native_, way.c_str(), kPassageFlags);
        if (next < 0) {
            link.End = EndOfFailedLookup(errno);
            return link;
        }
        folder = TDirectoryHandle(next);
    }
    link.End = LinkEnd::Nowhere;
    return link;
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
