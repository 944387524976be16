// Open files as everything above the platform sees them: a handle that closes
// itself, and whole-file reads. Only the platform's own units turn what the
// system hands out into a handle (NativeFile.h), so nothing above depends on
// what an open file is on a given system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/FileTimes.h"

// An exclusive advisory lock that another process can see (flock): a run
// holds one on what it is writing, so that another run can tell a live file
// or folder from one abandoned by a killed process.
enum class LockResult {
    Locked,       // held until the handle is closed
    Busy,         // another open handle holds it
    Unsupported,  // the file system keeps no such locks; nothing is held
};

// Every call on a closed handle fails.
class TFileHandle {
public:
    TFileHandle() = default;
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle();

    bool IsOpen() const { return native_ != kClosed; }
    // Bytes read (0 at the end of the file), or -1 on an error.
    int64_t Read(void* buffer, std::size_t count);
    bool WriteAll(const void* buffer, std::size_t count);
    bool Seek(int64_t position);
    std::optional<int64_t> Size() const;
    // Creation time is the birth time where the file system keeps one, else the last-write time.
    std::optional<TFileTimes> Times() const;
    // Sets last-access and last-write; the platform cannot set creation.
    bool SetTimes(const TFileTimes& times);
    bool Sync();
    // Starts writing these bytes to the disk without waiting for them, so that
    // a later Sync has less left to wait for; only a hint, never a failure.
    void StartWriteback(int64_t offset, int64_t length);
    // Never waits; the lock goes with the handle.
    LockResult TryLock();
    // False when the system reports an error on closing (a late write failure).
    bool Close();
    // Why the last write, sync or close that failed did so ("No space left on
    // device"); no error while none has failed.
    std::error_code LastError() const { return {lastError_, std::system_category()}; }

private:
    friend struct TNativeFile;
    static constexpr intptr_t kClosed = -1;
    explicit TFileHandle(intptr_t native) : native_(native < 0 ? kClosed : native) {}

    // Kept per handle: a failure is told long after the call, and handles live on several threads.
    bool Failed();

    intptr_t native_ = kClosed;
    int lastError_ = 0;
};

// Which file a look found and when it last changed, as finely as the file
// system keeps time: what tells a later look that the file is still the one
// seen (a new file under the name has another inode; an edit, even one that
// puts the last-write time back, moves the status-change time).
struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t ModifiedNs = 0;  // last write, nanoseconds since 1970
    int64_t ChangedNs = 0;   // last status change, nanoseconds since 1970
    bool operator==(const TFileIdentity&) const = default;
};

// What one look at an open regular file tells.
struct TFileFacts {
    int64_t Size = 0;
    TFileTimes Times;  // as TFileHandle::Times
    TFileIdentity Identity;
};

// Opens an existing regular file for reading; never blocks on a FIFO.
TFileHandle OpenForReading(const std::filesystem::path& path);

enum class WholeFileStatus {
    Read,        // Bytes holds the whole file
    NotOpened,   // missing, not readable, or not a regular file
    ReadFailed,  // opened, but reading broke off
};

struct TWholeFile {
    WholeFileStatus Status = WholeFileStatus::NotOpened;
    std::string Bytes;
};

// The content of a regular file, opened as OpenForReading does.
TWholeFile ReadWholeFile(const std::filesystem::path& path);
