// The file index of a set folder: what the last complete backup into it
// stored, file by file, so that the next one can tell an unchanged file from
// its metadata alone and copy its record without opening it. It is a cache
// beside the user's other caches (CachePlace.h), one file per set folder,
// named after a hash of the folder's real path: a missing, damaged or stale
// index, or one of another version, is ignored, and every complete run writes
// a new one. It holds names and metadata, never file content.
//
// A file is unchanged when its device, inode, size, last-write and
// status-change times are those of its entry. The status-change time moves
// with every edit, even one that puts the last-write time back. A file that
// changed within kRacyMargin before the indexed run began is never taken as
// unchanged: on a file system whose times are coarse, an edit soon after it
// was read could leave every time as it was.
//
// Layout, little-endian: magic "SORVANE-INDEX" (13 bytes), version (u32, 2),
// the set folder's real path and the file name of the run's first volume
// (each u32 length, bytes), the run's start (i64 ns), count (u32), count
// entries of { name (u32 length, Shift-JIS bytes), device, inode (u64),
// size, last write, status change (i64), the volume that holds the record
// (u32, 1 for the first), record offset in it (i64), content hash (low, high
// u64), lines (i64, -1 when not counted) }, then XXH3-128 of every byte
// before it. The entries come in the order of the run's records, volume
// after volume, which is the order the next run's walk asks for them.
// Version 1 had no volume: its offsets could be in any volume of a run, so
// such an index is ignored like any other it cannot read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/ChecksumTrailer.h"
#include "platform/FileHandle.h"

struct TIndexEntry {
    TFileIdentity Identity;
    int64_t Size = 0;
    uint32_t Volume = 1;       // of the indexed run, which holds the record
    int64_t RecordOffset = 0;  // in that volume
    TContentHash Hash;         // of the content, as the archive's trailer holds it
    std::optional<int64_t> Lines;
    bool operator==(const TIndexEntry&) const = default;
};

struct TIndexedFile {
    std::string Name;  // the archive name
    TIndexEntry Entry;
    bool operator==(const TIndexedFile&) const = default;
};

class TFileIndex {
public:
    // How long before the indexed run a change makes a file's entry untrusted.
    static constexpr int64_t kRacyMargin = 2'000'000'000;

    std::string SetFolder;            // the set folder's real path, native
    std::string Archive;              // the file name of the first volume of the run the records are in
    int64_t StartedNs = 0;            // when the indexed run began, nanoseconds since 1970
    std::vector<TIndexedFile> Files;  // in the order of the run's records

    // Where a lookup looks first: after the file it found last (then at that
    // one again), so that lookups in the archive's order find each file at
    // once. Each sequence of lookups keeps its own.
    struct TCursor {
        std::size_t Next = 0;
    };
    // The entry of the file `name`, or none; files away from the cursor are
    // found through a table made at the first miss.
    const TIndexEntry* Find(const std::string& name, TCursor& cursor) const;
    // The entry of the file `name`, when a file that looks as `facts` say is
    // the one it describes, unchanged since; else none.
    const TIndexEntry* Unchanged(const std::string& name, const TFileFacts& facts, TCursor& cursor) const;

    std::string Encode() const;
    // None for anything that is not an index this version wrote, whole.
    static std::optional<TFileIndex> Decode(std::string_view bytes);

private:
    mutable std::unordered_map<std::string, std::size_t> positions_;
};

// The index file of the set folder with this real path, in `cacheFolder`.
std::filesystem::path FileIndexPath(const std::filesystem::path& cacheFolder, const std::string& realSetFolder);
// The index at `path` when it reads whole and is the one of `realSetFolder`.
std::optional<TFileIndex> LoadFileIndex(const std::filesystem::path& path, const std::string& realSetFolder);
// Replaces the index at `path` in one step, making its folder private when
// missing; false when it cannot be written (the old one then stays).
bool SaveFileIndex(const std::filesystem::path& path, const TFileIndex& index);
