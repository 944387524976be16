// What a backup would do, found without writing anything: the files the
// masks select with their sizes, what the run would pass over or leave out,
// and the old archives it would delete. The command line's dry run shows it,
// and its totals give the progress line of a real run its whole.
//
// The selection is the archive writer's own walk (SourceWalk.h): what a
// preview lists is what a run with the same request would take, pass over
// and leave out. It opens each file as the run would, but reads nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "run/ArchiveContents.h"
#include "run/SetFolder.h"

struct TBackupRequest;

struct TPreviewEntry {
    enum class Kind {
        Store,              // would be stored
        FolderUnreadable,   // passed over: its entries cannot be listed
        FileUnreadable,     // passed over: the file cannot be opened
        NameNotRecordable,  // passed over: a '\\', a character Shift-JIS cannot hold, or too long
        NotRegular,         // left out: not a regular file
        LinkBack,           // left out: a folder the walk is already in (a bind mount)
        FolderLink,         // left out: a link to a folder, never entered
        LinkOutside,        // left out: a link to a file outside the source
        LinkNowhere,        // left out: a link that leads nowhere
        LinkNotRegular,     // left out: a link to something other than a regular file
        SetFolder,          // left out: the run's own set folder
        ExcludedFolder,     // left out by an exclude mask
    };
    // Against the newest archive of the set folder, for Store, once
    // CompareWithNewestArchive told it: not in it, in it with another size or
    // last-write time, or as it is now (the content is not read); Unknown
    // before, and without a newest archive that reads to its end.
    enum class Since { Unknown, New, Changed, Same };
    Kind What = Kind::Store;
    std::string Name;         // relative, '/' between parts, Shift-JIS ("<U+XXXX>" for what it cannot hold)
    int64_t Size = 0;         // for Store
    std::string ArchiveName;  // for Store: the name the record would bear
    uint64_t LastWrite = 0;   // for Store
    Since SinceNewest = Since::Unknown;
};

// Whether an entry of that kind would end a run, or be passed over with SkipUnreadable.
bool IsPassedOver(TPreviewEntry::Kind kind);

struct TBackupPreview {
    std::string ArchivePath;
    // The base name of the newest dated archive of the set folder, which the
    // stored files are told against; empty when there is none or it does not
    // read to its end.
    std::string NewestArchive;
    std::vector<TPreviewEntry> Entries;
    int32_t Files = 0;
    int64_t Bytes = 0;
    int32_t PassedOver = 0;
    // The old archives the run would delete: none when it would store no
    // file or pass something over, whatever their age.
    std::vector<TOldArchive> OldArchives;
    // True when the age limit finds old archives that are kept for that reason.
    bool OldArchivesKept = false;
    // The walk was stopped on the way: the entries are those found so far,
    // and no old archives are looked for.
    bool Stopped = false;
};

// Called after each entry the walk takes down, with the preview so far and
// the entry's relative native name; false stops the walk.
using TPreviewProgress = std::function<bool(const TBackupPreview& sofar, const std::string& relative)>;

// The `count` largest files the preview would store, largest first (of equal
// sizes the first in the walk), for the "huge file by surprise" a mask lets in.
std::vector<const TPreviewEntry*> LargestFiles(const TBackupPreview& preview, std::size_t count = 20);

// Tells each stored file of the preview against the newest dated archive of
// the request's set folder (TPreviewEntry::SinceNewest, NewestArchive): a
// look at that archive's record heads, which the walk alone does not need.
// A cancelled look tells nothing.
void CompareWithNewestArchive(TBackupPreview& preview, const TBackupRequest& request,
                              const TCancelCheck& cancelled = {});

// The request's masks are trimmed as the run trims them. The source and
// destination are expected to exist (the run's input checks).
TBackupPreview PreviewBackup(const TBackupRequest& request, const std::tm& now, const TPreviewProgress& progress = {});
