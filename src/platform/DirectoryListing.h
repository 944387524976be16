// Directory listings in the order Windows file systems give them, so that
// archives of the same tree are the same on every platform, and the identity
// of a directory, for walks that must notice a link leading back into them.
// Names are native bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The entries of a directory except "." and "..", in list order; none when
// the directory cannot be read.
std::optional<std::vector<TDirectoryEntry>> ListDirectory(const std::filesystem::path& directory);
// List order: ASCII letters compared without case, then the shorter name
// first, then bytes.
bool ListOrderLess(const std::string& a, const std::string& b);

struct TDirectoryId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TDirectoryId&) const = default;
};

// None when the path is not a directory (a link to one counts).
std::optional<TDirectoryId> DirectoryIdOf(const std::filesystem::path& directory);
