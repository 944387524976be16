/*
 * Does a run's file work through Linux descriptor calls: times, reading, scratch files, listings
 * and two ways of producing output. TPendingFile writes under a temporary name beside the final
 * one and renames on Commit, so the final name never shows a half-written file. TTargetTree walks
 * down from its root one directory at a time and keeps the descriptors of the last path open for
 * the next call. Files that either opens are owned by a TFileHandle, which closes them. Times are
 * held as FILETIME ticks and converted next to the system calls.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/Fileop.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
constexpr int64_t kTicksPerSecond = 10000000;

// Rounds down where C++ division rounds toward zero: FloorDiv(-1, 100) is -1, not 0. Times before
// 1970 depend on this.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::optional<TFileTimes> TimesOfDescriptor(int descriptor) {
    struct statx st;
    if (statx(descriptor, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &st) != 0) return std::nullopt;
    TFileTimes times;
    times.LastAccess = FileTimeFromUnix(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    times.LastWrite = FileTimeFromUnix(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    // Without STATX_BTIME in the mask the file system gave no birth time, so the last write is
    // used.
    times.Creation =
        (st.stx_mask & STATX_BTIME) ? FileTimeFromUnix(st.stx_btime.tv_sec, st.stx_btime.tv_nsec) : times.LastWrite;
    return times;
}

// The order is the one futimens and utimensat expect: access, then write. Creation is left out
// because neither call can set it.
void ToTimespecs(const TFileTimes& times, struct timespec (&specs)[2]) {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    UnixFromFileTime(times.LastAccess, seconds, nanoseconds);
    specs[0] = {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
    UnixFromFileTime(times.LastWrite, seconds, nanoseconds);
    specs[1] = {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
}

// Folding to upper case decides where the characters between 'Z' and 'a' sort: '_' (95) comes
// after 'B' (66), though it is below 'b' (98). Bytes outside ASCII stay as they are.
unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    return EntryKind::Other;
}

fs::path ScratchDirectory() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset, and the next name is tried.
        if (value && *value) return value;
    }
    return "/tmp";
}

// Puts a rename in this directory on the disk, which syncing the file alone does not promise.
// Failures are ignored: the file already has its final name by then.
void SyncDirectory(const fs::path& directory) {
    int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

// Example: 1 s and 250 ns are 10000000 + 2 ticks after 1970, giving 116444736010000002; the odd 50
// ns are dropped.
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t kEarliest = -static_cast<int64_t>(kUnixEpochTicks / kTicksPerSecond);
    if (seconds < kEarliest) return 0;
    // Times past the year 30828 stay at that limit, where the tick count still fits.
    constexpr int64_t kLatest = INT64_MAX / kTicksPerSecond - 1;
    // The limit lies one second short of what fits, which leaves room for the nanoseconds added
    // next.
    if (seconds > kLatest) seconds = kLatest;
    int64_t ticks = seconds * kTicksPerSecond + FloorDiv(nanoseconds, 100);
    // A negative nanoseconds part can still take the earliest second below 1601, so the result is
    // clamped once more.
    return ticks < -static_cast<int64_t>(kUnixEpochTicks) ? 0 : kUnixEpochTicks + ticks;
}

void UnixFromFileTime(uint64_t ticks, int64_t& seconds, int64_t& nanoseconds) {
    // Ticks past the year 30828 do not fit a signed count; keep them at that limit.
    int64_t sinceEpoch = ticks >= kUnixEpochTicks
                             ? static_cast<int64_t>(std::min<uint64_t>(ticks - kUnixEpochTicks, INT64_MAX))
                             : -static_cast<int64_t>(kUnixEpochTicks - ticks);
    // Rounding down keeps nanoseconds from going negative, which a timespec does not allow: one
    // tick before 1970 becomes -1 s and 999999900 ns.
    seconds = FloorDiv(sinceEpoch, kTicksPerSecond);
    nanoseconds = (sinceEpoch - seconds * kTicksPerSecond) * 100;
}

// The source is marked closed, so its destructor leaves the descriptor alone.
TFileHandle::TFileHandle(TFileHandle&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    // A self-move would otherwise close the file and leave the handle empty.
    if (this != &other) {
        Close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

TFileHandle::~TFileHandle() { Close(); }

int64_t TFileHandle::Read(void* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = read(descriptor_, buffer, count);
        // Only an interrupting signal is retried. A short count is passed on, so callers must read
        // until 0 to get everything.
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Repeats until all bytes are taken, since write may accept only some of them. After false, part
// of the data may already be in the file.
bool TFileHandle::WriteAll(const void* buffer, std::size_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t done = write(descriptor_, bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool TFileHandle::Seek(int64_t position) { return lseek(descriptor_, position, SEEK_SET) == position; }

std::optional<int64_t> TFileHandle::Size() const {
    struct stat st;
    if (fstat(descriptor_, &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

bool TFileHandle::SetLength(int64_t length) { return ftruncate(descriptor_, length) == 0; }

std::optional<TFileTimes> TFileHandle::Times() const { return TimesOfDescriptor(descriptor_); }

bool TFileHandle::SetTimes(const TFileTimes& times) {
    struct timespec specs[2];
    ToTimespecs(times, specs);
    return futimens(descriptor_, specs) == 0;
}

bool TFileHandle::Sync() { return fsync(descriptor_) == 0; }

bool TFileHandle::Close() {
    // Closing a closed handle succeeds, so the destructor, moves and Discard need not ask first.
    if (descriptor_ < 0) return true;
    int rc = close(descriptor_);
    // Forgotten even when close fails, because the number is released anyway and may soon belong
    // to another file.
    descriptor_ = -1;
    return rc == 0;
}

TFileHandle OpenForReading(const fs::path& path) {
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; the check below then
    // refuses it.
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return TFileHandle();
    struct stat st;
    if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(descriptor);
        return TFileHandle();
    }
    return TFileHandle(descriptor);
}

// Takes the target first, the reverse of copy_file. Missing parent folders are made, and an
// existing target is overwritten.
bool ShellCopyFile(const fs::path& target, const fs::path& source) {
    std::error_code error;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    // create_directories also returns false for a folder that already exists, so only error tells
    // a failure.
    if (error) return false;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, error) && !error;
}

// times is written only on success. Folders and other non-regular files give false, because
// OpenForReading refuses them.
bool GetFileTimes(const fs::path& path, TFileTimes& times) {
    TFileHandle handle = OpenForReading(path);
    if (!handle.IsOpen()) return false;
    auto read = handle.Times();
    if (!read) return false;
    times = *read;
    return true;
}

// Works on the path without opening it, so the file need not be readable. A link is followed to
// its target.
bool SetFileTimes(const fs::path& path, const TFileTimes& times) {
    struct timespec specs[2];
    ToTimespecs(times, specs);
    return utimensat(AT_FDCWD, path.c_str(), specs, 0) == 0;
}

std::FILE* OpenScratchFile() {
    // O_TMPFILE makes a file without a name; where the file system lacks it a
    // named file is made and unlinked at once.
    fs::path directory = ScratchDirectory();
    int descriptor = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // With ENOENT or ENOTDIR the directory itself is unusable and a named file would fail there
    // too.
    if (descriptor < 0 && errno != ENOENT && errno != ENOTDIR) {
        std::string pattern = (directory / "sorvane-XXXXXX").native();
        descriptor = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor >= 0) unlink(pattern.c_str());
    }
    if (descriptor < 0) return nullptr;
    std::FILE* stream = fdopen(descriptor, "w+b");
    // Once fdopen succeeds the stream owns the descriptor; until then it must be closed here.
    if (!stream) close(descriptor);
    return stream;
}

void CloseScratchFile(std::FILE* stream) {
    if (stream) std::fclose(stream);
}

// Compares without regard to ASCII case, then by length, then by raw bytes. The last step gives
// "A" and "a" a fixed order, so a listing does not depend on the order the system returns names
// in.
bool ListOrderLess(const std::string& a, const std::string& b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// nullopt means the directory could not be opened; one without entries gives an empty vector.
std::optional<std::vector<TDirectoryEntry>> ListDirectory(const fs::path& directory) {
    DIR* stream = opendir(directory.c_str());
    if (!stream) return std::nullopt;
    std::vector<TDirectoryEntry> entries;
    while (struct dirent* item = readdir(stream)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        TDirectoryEntry entry;
        entry.Name = std::move(name);
        // The type in the directory entry saves a stat call for plain files and folders.
        if (item->d_type == DT_REG) {
            entry.Kind = EntryKind::File;
        } else if (item->d_type == DT_DIR) {
            entry.Kind = EntryKind::Directory;
        } else if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat st;
            entry.IsLink = item->d_type == DT_LNK;
            // Some file systems give no type, so the entry itself is looked at first, without
            // following it.
            if (item->d_type == DT_UNKNOWN && fstatat(dirfd(stream), entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry.IsLink = S_ISLNK(st.st_mode);
            // Following the link gives the kind of what it points to. For a dangling link this
            // fails and Kind keeps its initial value.
            if (fstatat(dirfd(stream), entry.Name.c_str(), &st, 0) == 0) entry.Kind = KindOfMode(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(stream);
    std::sort(entries.begin(), entries.end(),
              [](const TDirectoryEntry& a, const TDirectoryEntry& b) { return ListOrderLess(a.Name, b.Name); });
    return entries;
}

// Device and inode together name a directory whatever path led to it; stat follows links, so a
// link and its target give the same id.
std::optional<TDirectoryId> DirectoryIdOf(const fs::path& directory) {
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return TDirectoryId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

TPendingFile::~TPendingFile() { Discard(); }

bool TPendingFile::Create(const fs::path& finalPath) {
    // A file still pending from an earlier Create is dropped, not committed.
    Discard();
    finalPath_ = finalPath;
    // The temporary file sits in the final folder because rename cannot cross file systems. For
    // "out/a.bin" the pattern is "out/.a.bin.XXXXXX".
    std::string pattern = (finalPath.parent_path() / ("." + finalPath.filename().native() + ".XXXXXX")).native();
    int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    // mkostemp makes the file private; give it the mode an ordinary new file gets.
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    // A non-empty temporaryPath_ marks a file to commit or unlink, so it is set only once the file
    // exists.
    temporaryPath_ = pattern;
    handle_ = TFileHandle(descriptor);
    return true;
}

bool TPendingFile::Commit() {
    if (temporaryPath_.empty()) return false;
    // The content must be on the disk before the rename, or a crash could leave the final name
    // with incomplete data.
    bool ok = handle_.Sync();
    // Close stands first so that it runs even when Sync failed; its own error also stops the
    // rename.
    ok = handle_.Close() && ok;
    if (ok && rename(temporaryPath_.c_str(), finalPath_.c_str()) == 0) {
        // Cleared so that a later Discard does not unlink a name that is no longer ours.
        temporaryPath_.clear();
        SyncDirectory(finalPath_.parent_path());
        return true;
    }
    Discard();
    return false;
}

// May be called repeatedly and with nothing pending; the final path is never touched.
void TPendingFile::Discard() {
    handle_.Close();
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

TTargetTree::TTargetTree(fs::path root) : root_(std::move(root)) {}

TTargetTree::~TTargetTree() { CloseFrom(0); }

void TTargetTree::CloseFrom(std::size_t level) {
    while (openDescriptors_.size() > level) {
        close(openDescriptors_.back());
        openDescriptors_.pop_back();
    }
}

// Returns the descriptor of the deepest directory, or -1. It stays owned by the tree, and the next
// call may close it, so callers must not keep or close it.
int TTargetTree::OpenDirectories(const std::vector<std::string>& directories) {
    // openDescriptors_[0] is the root, [k] the directory directories[k - 1].
    std::size_t kept = 0;
    // Counts the leading directories shared with the last call. With a/b open and a/c wanted, kept
    // is 1: the root and a stay open, b is closed and only c is opened.
    while (kept < directories.size() && kept + 1 < openDescriptors_.size() && openPath_[kept] == directories[kept])
        ++kept;
    CloseFrom(kept + 1);
    // Keeps openPath_ one shorter than openDescriptors_, as the root has no name in it.
    openPath_.resize(openDescriptors_.empty() ? 0 : openDescriptors_.size() - 1);
    if (openDescriptors_.empty()) {
        // The root is the caller's choice and may itself be a link; below it nothing is followed.
        int root = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return -1;
        openDescriptors_.push_back(root);
    }
    for (std::size_t level = openPath_.size(); level < directories.size(); ++level) {
        int parent = openDescriptors_.back();
        const char* name = directories[level].c_str();
        int next = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Only a missing directory is created. It is then opened with O_NOFOLLOW like the others,
        // so a link put there meanwhile is refused.
        if (next < 0 && errno == ENOENT && mkdirat(parent, name, 0777) == 0)
            next = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return -1;
        // Both lists grow only after a successful open, so a failure further down leaves them
        // matching and the next call can reuse the part already open.
        openDescriptors_.push_back(next);
        openPath_.push_back(directories[level]);
    }
    return openDescriptors_.back();
}

// The last component is the file name; those before it are directories, made where missing. A
// closed handle means failure.
TFileHandle TTargetTree::CreateFile(const std::vector<std::string>& components) {
    if (components.empty()) return TFileHandle();
    std::vector<std::string> directories(components.begin(), components.end() - 1);
    int directory = OpenDirectories(directories);
    if (directory < 0) return TFileHandle();
    const char* name = components.back().c_str();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Not truncated on opening: a file with a second hard link may share its
    // content with a file outside the target, so it is replaced, not emptied.
    int descriptor = openat(directory, name, kFlags, 0666);
    if (descriptor < 0) return TFileHandle();
    TFileHandle file(descriptor);
    struct stat st;
    // A FIFO or device under the name is refused before anything is written to it.
    if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return TFileHandle();
    if (st.st_nlink > 1) {
        file.Close();
        // Removes only this name; the content lives on under the other links.
        if (unlinkat(directory, name, 0) != 0) return TFileHandle();
        // O_EXCL: a new, empty regular file or nothing.
        return TFileHandle(openat(directory, name, kFlags | O_EXCL, 0666));
    }
    // With a single link the old content can be dropped in place, which also keeps the file's mode
    // and owner.
    if (st.st_size > 0 && !file.SetLength(0)) return TFileHandle();
    return file;
}
