// The file system as the archive code sees it. Everything platform-specific
// sits behind this header (FileopPosix.cpp today; a Win32 file can sit beside
// it later): file handles, times as FILETIME, sorted directory listings, the
// scratch file, a hidden file that becomes the archive only once it is
// complete, and creating restored files below a target without following
// links planted there. Paths are native; names in listings are native bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// 100-ns ticks since 1601-01-01 UTC, as the archive records them.
struct TFileTimes {
    uint64_t Creation = 0;
    uint64_t LastAccess = 0;
    uint64_t LastWrite = 0;
    bool operator==(const TFileTimes&) const = default;
};

// FILETIME ticks and Unix seconds plus nanoseconds; ticks before 1601 clamp to 0.
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void UnixFromFileTime(uint64_t ticks, int64_t& seconds, int64_t& nanoseconds);

// An open file, closed when the handle goes.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int descriptor) : descriptor_(descriptor) {}
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle();

    bool IsOpen() const { return descriptor_ >= 0; }
    // Bytes read (0 at the end of the file), or -1 on an error.
    int64_t Read(void* buffer, std::size_t count);
    bool WriteAll(const void* buffer, std::size_t count);
    bool Seek(int64_t position);
    std::optional<int64_t> Size() const;
    bool SetLength(int64_t length);
    // Creation time is the birth time where the file system keeps one, else the last-write time.
    std::optional<TFileTimes> Times() const;
    // Sets last-access and last-write; the platform cannot set creation.
    bool SetTimes(const TFileTimes& times);
    bool Sync();
    // False when the system reports an error on closing (a late write failure).
    bool Close();

private:
    int descriptor_ = -1;
};

// Opens an existing regular file for reading; never blocks on a FIFO.
TFileHandle OpenForReading(const std::filesystem::path& path);

// Copies a file, replacing the target and creating its missing directories.
bool ShellCopyFile(const std::filesystem::path& target, const std::filesystem::path& source);
bool GetFileTimes(const std::filesystem::path& path, TFileTimes& times);
bool SetFileTimes(const std::filesystem::path& path, const TFileTimes& times);

// An anonymous read/write file in the scratch directory (TEMP, then TMPDIR,
// then /tmp), gone once closed; null when it cannot be made.
std::FILE* OpenScratchFile();
void CloseScratchFile(std::FILE* stream);

enum class EntryKind {
    File,       // a regular file, or a link to one
    Directory,  // a directory, or a link to one
    Other,      // FIFO, socket, device, dangling link: never opened
};

struct TDirectoryEntry {
    std::string Name;
    EntryKind Kind = EntryKind::Other;
    bool IsLink = false;
};

// The entries of a directory except "." and "..", sorted by name with ASCII
// letters compared without case, then by bytes, as Windows lists them; none
// when the directory cannot be read.
std::optional<std::vector<TDirectoryEntry>> ListDirectory(const std::filesystem::path& directory);
bool ListOrderLess(const std::string& a, const std::string& b);

// Identity of a directory, to notice a link that leads back into the walk.
struct TDirectoryId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TDirectoryId&) const = default;
};
std::optional<TDirectoryId> DirectoryIdOf(const std::filesystem::path& directory);

// A hidden file beside its final path; Commit flushes it to disk and renames it
// into place, anything else (a failure, a cancel, destruction) removes it.
class TPendingFile {
public:
    TPendingFile() = default;
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;
    ~TPendingFile();

    bool Create(const std::filesystem::path& finalPath);
    TFileHandle& Handle() { return handle_; }
    bool Commit();
    void Discard();

private:
    std::filesystem::path finalPath_;
    std::filesystem::path temporaryPath_;
    TFileHandle handle_;
};

// Creates files below a root directory. Directories on the way are made when
// missing; a symbolic link below the root, as a directory or as the file
// itself, is never followed. The directories of the last file stay open, so
// the files of one folder, and the folders beside it, cost no repeated lookups.
class TTargetTree {
public:
    explicit TTargetTree(std::filesystem::path root);
    TTargetTree(const TTargetTree&) = delete;
    TTargetTree& operator=(const TTargetTree&) = delete;
    ~TTargetTree();

    // components: native names, the last one the file's; replaces an existing
    // regular file of that name. An unopened handle on failure.
    TFileHandle CreateFile(const std::vector<std::string>& components);

private:
    int OpenDirectories(const std::vector<std::string>& directories);
    void CloseFrom(std::size_t level);

    std::filesystem::path root_;
    std::vector<std::string> openPath_;
    std::vector<int> openDescriptors_;
};
