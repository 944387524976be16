// The files a restore would replace with other content: before anything is
// written, the target's regular files that bear the name of a record to be
// restored and differ from it in size or last-write time. A file restored
// from the same archive before has both, so restoring twice asks nothing.
//
// The look goes from open folder to open folder below the target and never
// creates anything; a name the restore could not write (a link, a folder in
// the way) is no file it would replace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/ByteStream.h"
#include "archive/RecordFeed.h"

struct TReplacedFile {
    std::string Name;  // Shift-JIS, relative to the target, '/' between parts
    int64_t Size = 0;  // of the file in the target
    uint64_t LastWrite = 0;
    int32_t ArchiveSize = 0;
    uint64_t ArchiveLastWrite = 0;
    // The target's copy was written after the archive's.
    bool Newer() const { return LastWrite > ArchiveLastWrite; }
};

// The records `choice` takes (as a restore's) whose place below
// `target` holds a different regular file, newest first; none when the
// archive cannot be read from its start. Records after damage are not looked
// at: the restore stops there too.
std::optional<std::vector<TReplacedFile>> FindReplacedFiles(TByteSource& archive, const std::filesystem::path& target,
                                                            const TRecordChoice& choice);
// Given the path of a run's first volume, every volume of the run is looked at.
std::optional<std::vector<TReplacedFile>> FindReplacedFiles(const std::filesystem::path& archive,
                                                            const std::filesystem::path& target,
                                                            const TRecordChoice& choice);
