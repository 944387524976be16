// What an archive holds and where one file's versions are, read from the
// record heads alone: every record's data is passed over by its length, so a
// large archive lists in a fraction of a second and no content is expanded.
// The contents dialog, its version list and `sorvane-cli find` show these.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/ChecksumTrailer.h"
#include "platform/FileTimes.h"

struct TArchiveFile {
    std::string Name;  // the archive name: Shift-JIS, '\' between parts
    int32_t Size = 0;
    TFileTimes Times;
    uint8_t Method = 0;
    int32_t DataLength = 0;
    std::optional<TContentHash> Hash;  // where the checksum trailer holds the record
};

struct TArchiveContents {
    std::vector<TArchiveFile> Files;  // in archive order
    // Shift-JIS: why the heads after the last file could not be read; empty
    // when the archive read to its end byte.
    std::string Damage;
    bool Cancelled = false;
};

// Asked as each archive is begun and every few hundred records, from every
// thread that reads; true stops the reading.
using TCancelCheck = std::function<bool()>;
// Whether an archive name is wanted; asked from several threads at once.
using TNameFilter = std::function<bool(const std::string&)>;

// Reads the heads of the archive (a Shift-JIS path); a damaged archive gives
// the files before the damage.
TArchiveContents ReadArchiveContents(const std::string& archivePath, const TCancelCheck& cancelled = {});

enum class VersionChange {
    Newest,   // no newer archive holds the file
    Differs,  // its content differs from the next newer version's
    Same,     // the same content as the next newer version
};

struct TFileVersion {
    std::string Archive;   // the base name in the set folder
    std::time_t Time = 0;  // the archive's last write: when its run ended
    TArchiveFile File;
    VersionChange Change = VersionChange::Newest;
};

// Every version of the files whose archive names `wanted` takes, in every
// archive of the set folder: by name in Shift-JIS byte order, each name's
// versions newest first (by the archives' last writes, a renamed archive
// keeping its place). Two versions differ where both checksums are known
// and differ, and elsewhere where their sizes or last-write times do. An
// archive damaged part way gives the files before the damage; such archives,
// and those that cannot be opened, are named in `unreadable` when given.
std::vector<TFileVersion> FindVersions(const std::string& setFolder, const TNameFilter& wanted,
                                       const TCancelCheck& cancelled = {},
                                       std::vector<std::string>* unreadable = nullptr);
