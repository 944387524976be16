// Directory listings in the order Windows file systems give them, so that
// archives of the same tree are the same on every platform, and open
// directories to walk a tree by: every name is looked up relative to its own
// directory's handle, so neither the depth of a tree nor the length of its
// paths limits a walk, and a directory's identity lets a walk notice a folder
// leading back into it (a bind mount). Below the folder a walk starts from no
// link is followed by opening it: a link is resolved on its own
// (ResolveLink), which tells whether it leads to a file inside that folder.
// Names are native bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileHandle.h"

enum class EntryKind {
    File,        // a regular file, or a link to one
    Directory,   // a directory, or a link to one
    Other,       // FIFO, socket, device, dangling link: never opened
    Unexamined,  // the system would not tell what it is (no search right, a name too long, an I/O error)
};

struct TDirectoryEntry {
    std::string Name;
    EntryKind Kind = EntryKind::Other;
    bool IsLink = false;
};

// List order: ASCII letters compared without case, then the shorter name
// first, then bytes.
bool ListOrderLess(const std::string& a, const std::string& b);

struct TDirectoryId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    auto operator<=>(const TDirectoryId&) const = default;
};

struct TResolvedLink;

// An open directory; every call on a closed one fails.
class TDirectoryHandle {
public:
    TDirectoryHandle() = default;
    TDirectoryHandle(TDirectoryHandle&& other) noexcept;
    TDirectoryHandle& operator=(TDirectoryHandle&& other) noexcept;
    TDirectoryHandle(const TDirectoryHandle&) = delete;
    TDirectoryHandle& operator=(const TDirectoryHandle&) = delete;
    ~TDirectoryHandle();

    // The directory a caller names: a link to one is followed.
    static TDirectoryHandle Open(const std::filesystem::path& directory);
    // An entry of this directory, never through a link: a closed handle for a link.
    TDirectoryHandle OpenDirectory(const std::string& name) const;
    // As OpenForReading, for an entry of this directory that is no link.
    TFileHandle OpenFile(const std::string& name) const;
    // The same, with the file's length and times from the one look that
    // finds it is a regular file (a closed handle when that look fails): a
    // backup opens every file of a tree and needs nothing more of it.
    TFileHandle OpenFile(const std::string& name, TFileFacts& facts) const;
    // The length and times of the regular file `name` of this directory, from
    // one look that neither opens it nor follows a link; none for anything else.
    std::optional<TFileFacts> FileFacts(const std::string& name) const;

    bool IsOpen() const { return native_ >= 0; }
    // The entries except "." and "..", in list order; none when the directory cannot be read.
    std::optional<std::vector<TDirectoryEntry>> List() const;
    std::optional<TDirectoryId> Id() const;
    // Where the link `name` of this directory leads, link by link to its end,
    // and whether that end lies within the directory `tree` (this one or one
    // of its ancestors): the folder the end was found in is climbed through
    // "..", by identity, so no path of it is trusted and a link cannot lead
    // out of the tree through another link. A file it leads to is opened
    // from the folder it returns, without following anything again.
    TResolvedLink ResolveLink(const std::string& name, const TDirectoryId& tree) const;
    // Locks the directory itself; no file is made in it.
    LockResult TryLock();
    // A regular file of this directory, and only when no other handle holds its lock.
    bool RemoveUnlockedFile(const std::string& name) const;

private:
    friend struct TNativeFile;
    explicit TDirectoryHandle(int native) : native_(native) {}
    int native_ = -1;
};

// Where a symbolic link leads, as TDirectoryHandle::ResolveLink finds it.
enum class LinkEnd {
    FileInside,  // a regular file within the tree: Folder holds it as Name
    Directory,   // a directory, wherever it lies: never entered
    Outside,     // a regular file outside the tree
    Nowhere,     // dangling, or a loop of links
    NotRegular,  // a FIFO, socket or device
    Unexamined,  // the system would not tell (no search right, an I/O error)
};

struct TResolvedLink {
    LinkEnd End = LinkEnd::Nowhere;
    // For FileInside: the folder that holds the file, able to open it
    // (OpenFile) but not to be listed, and the file's name there.
    TDirectoryHandle Folder;
    std::string Name;
};

// The entries of a directory, as TDirectoryHandle::List gives them.
std::optional<std::vector<TDirectoryEntry>> ListDirectory(const std::filesystem::path& directory);
