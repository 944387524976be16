// The one selection of a backup: which entries of a source tree a run
// stores, and why it leaves out or passes over each of the others. The
// archive writer stores what the walk hands it and the backup preview only
// looks at it; both walk through here, so a preview shows exactly what a run
// takes, whatever the rules become.
//
// The walk goes from open folder to open folder: the files of a folder in
// its listing's order, then its folders. It never enters a folder through a
// link, an excluded folder, the folder that holds the archive, or a folder it
// is already in (a bind mount back up the tree). A link is handed over as the
// file it leads to only when that file lies inside the source. Work files
// (WorkFile.h) are never anyone's to store: not even a skip is told for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DirectoryListing.h"

// Why the walk does not hand an entry over to be stored.
enum class TSkipReason {
    FolderUnreadable,  // a folder that cannot be opened or listed (the source itself: relative empty)
    Unexamined,        // an entry whose kind cannot be looked up: it may be a folder, whatever the masks say
    NotRegular,        // neither a file nor a folder (a device, a pipe, a socket)
    FolderLink,        // a link to a folder, never entered
    LinkOutside,       // a link to a file outside the source
    LinkNowhere,       // a link that leads nowhere
    LinkNotRegular,    // a link to something other than a regular file
    ExcludedFolder,    // a folder an exclude mask names, never entered
    ArchiveFolder,     // the folder that holds the archive
    LinkBack,          // a folder the walk is already in
    NameBackslash,     // a name with a '\', which the archive would split
    NameNotShiftJis,   // a name with a character Shift-JIS cannot hold
    NameTooLong,       // an archive name longer than a record can hold
};

class TSourceVisitor {
public:
    virtual ~TSourceVisitor() = default;
    // A file the masks take, to be stored under `archiveName`; it is opened
    // as `name` in `folder`, where a link's resolution found it, so the link
    // cannot be turned elsewhere meanwhile. `relative`: native, '/' between
    // parts. False ends the walk.
    virtual bool Store(const std::string& relative, const std::string& archiveName, const TDirectoryHandle& folder,
                       const std::string& name) = 0;
    // An entry not handed over, and why; `relative` is empty for the source
    // folder itself. False ends the walk.
    virtual bool Skip(const std::string& relative, TSkipReason reason) = 0;
    // The names of the plain files (no links) of `folder` that are about to
    // be handed to Store, in that order; FilesDone follows once they have
    // been, or the walk ended, before `folder` is closed.
    virtual void FilesAhead(const TDirectoryHandle& folder, std::vector<std::string> names) {
        (void)folder;
        (void)names;
    }
    virtual void FilesDone() {}
};

struct TSourceSelection {
    std::string_view IncludeMasks;
    std::string_view ExcludeMasks;
    std::optional<TDirectoryId> ArchiveFolder;
};

// Walks the tree below `root`, the source folder. False when the visitor ended it.
bool WalkSource(const TDirectoryHandle& root, const TSourceSelection& selection, TSourceVisitor& visitor);
