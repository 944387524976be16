/*
 * Implements TFileHandle and the looks at regular files with Linux descriptor calls. The handle
 * alone owns its descriptor: moves hand it over, and Close or the destructor gives it up.
 * WriteAll, Sync and Close pass their failures through Failed, which saves errno for LastError,
 * while the other calls report only by their result. Times and facts come from statx and are
 * turned into FILETIME ticks or nanoseconds.
 */
#include "platform/FileHandle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/NativeFile.h"

namespace {

TFileTimes TimesOfStatx(const struct statx& st) {
    TFileTimes times;
    times.LastAccess = FileTimeFromUnix(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    times.LastWrite = FileTimeFromUnix(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    // The file system may keep no birth time; stx_mask says whether stx_btime was filled in.
    times.Creation =
        (st.stx_mask & STATX_BTIME) ? FileTimeFromUnix(st.stx_btime.tv_sec, st.stx_btime.tv_nsec) : times.LastWrite;
    return times;
}

std::optional<TFileTimes> TimesOfDescriptor(int descriptor) {
    struct statx st;
    if (statx(descriptor, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &st) != 0) return std::nullopt;
    return TimesOfStatx(st);
}

struct timespec TimespecOf(uint64_t ticks) {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    UnixFromFileTime(ticks, seconds, nanoseconds);
    return {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
}

}  // namespace

TFileHandle::TFileHandle(TFileHandle&& other) noexcept : native_(other.native_), lastError_(other.lastError_) {
    other.native_ = kClosed;
}

// The file held so far is closed first, or its descriptor would leak. A self-move must skip this,
// since it would close the very file being kept.
TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        native_ = other.native_;
        lastError_ = other.lastError_;
        other.native_ = kClosed;
    }
    return *this;
}

// Must run right after the failed call, before anything else can change errno. EIO stands in when
// errno is 0, so that LastError still tells of a failure. Returning false lets callers fail and
// record in one expression.
bool TFileHandle::Failed() {
    lastError_ = errno != 0 ? errno : EIO;
    return false;
}

TFileHandle::~TFileHandle() { Close(); }

int64_t TFileHandle::Read(void* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = read(static_cast<int>(native_), buffer, count);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool TFileHandle::WriteAll(const void* buffer, std::size_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t done = write(static_cast<int>(native_), bytes, count);
        // A signal arrived before any byte was taken, so the same bytes are offered again.
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return Failed();
        // A write that takes nothing would be retried forever; a full disk is what it means.
        if (done == 0) {
            errno = ENOSPC;
            return Failed();
        }
        // write may take only part: of 10 bytes with 4 taken, the next round offers the last 6.
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool TFileHandle::Seek(int64_t position) { return lseek(static_cast<int>(native_), position, SEEK_SET) == position; }

std::optional<int64_t> TFileHandle::Size() const {
    struct stat st;
    if (fstat(static_cast<int>(native_), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

std::optional<TFileTimes> TFileHandle::Times() const { return TimesOfDescriptor(static_cast<int>(native_)); }

bool TFileHandle::SetTimes(const TFileTimes& times) {
    const struct timespec specs[2] = {TimespecOf(times.LastAccess), TimespecOf(times.LastWrite)};
    return futimens(static_cast<int>(native_), specs) == 0;
}

bool TFileHandle::Sync() { return fsync(static_cast<int>(native_)) == 0 || Failed(); }

void TFileHandle::StartWriteback(int64_t offset, int64_t length) {
    // The result is ignored because Sync still does the real work. A length of 0 means everything
    // from offset to the end of the file.
    sync_file_range(static_cast<int>(native_), offset, length, SYNC_FILE_RANGE_WRITE);
}

LockResult TryLockDescriptor(int descriptor) {
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
        // LOCK_NB makes flock report a lock held elsewhere instead of waiting for it.
        if (errno == EWOULDBLOCK) return LockResult::Busy;
        if (errno != EINTR) return LockResult::Unsupported;
    }
}

LockResult TFileHandle::TryLock() {
    return IsOpen() ? TryLockDescriptor(static_cast<int>(native_)) : LockResult::Unsupported;
}

bool TFileHandle::Close() {
    if (!IsOpen()) return true;
    int rc = close(static_cast<int>(native_));
    // Cleared before the result is looked at: Linux releases the number even when close reports an
    // error, and another thread may already have been given it.
    native_ = kClosed;
    return rc == 0 || Failed();
}

TFileHandle OpenForReading(const std::filesystem::path& path) {
    // O_NONBLOCK lets a FIFO without a writer open at once, to be refused below.
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    TFileHandle file = TNativeFile::Adopt(descriptor);
    struct stat st;
    // The open descriptor is checked, not the path, so the file checked is the file returned. When
    // it is refused, the destructor of file closes it.
    if (!file.IsOpen() || fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return TFileHandle();
    return file;
}

// Looks up name relative to directory, with flags deciding how statx treats it; anything but a
// regular file gives nullopt.
std::optional<TFileFacts> FactsOfRegularFile(int directory, const char* name, int flags) {
    struct statx st;
    constexpr unsigned kWanted =
        STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME | STATX_CTIME | STATX_INO;
    if (statx(directory, name, flags, kWanted, &st) != 0 || !S_ISREG(st.stx_mode)) return std::nullopt;
    auto nanoseconds = [](const struct statx_timestamp& time) {
        return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    // Device and inode tell which file it is, the two times whether it changed. A time of 2 s and
    // 5 ns becomes 2000000005.
    const TFileIdentity identity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, nanoseconds(st.stx_mtime),
                                 nanoseconds(st.stx_ctime)};
    return TFileFacts{static_cast<int64_t>(st.stx_size), TimesOfStatx(st), identity};
}

std::optional<TFileFacts> FactsOfRegularFile(int descriptor) {
    return FactsOfRegularFile(descriptor, "", AT_EMPTY_PATH);
}
