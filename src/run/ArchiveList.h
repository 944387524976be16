// The archives of a set folder as the restore chooser shows them, and the two
// things the user may do to one by hand. An archive is named by its base name,
// the file name without ".bck"; names are Shift-JIS. A run that took several
// volumes is one entry under its first volume's name, and a rename or delete
// acts on all of its volumes.
//
// Only what a name can be passed back for is listed: a file whose native name
// has no exact Shift-JIS form could be neither restored, renamed nor deleted by
// that name, so it is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The base names of the regular files of the set folder whose names end in
// ".bck" (exactly, lower case) and do not start with '.', in Shift-JIS byte
// order: date order for the names the backup run gives. Each volume of a run
// is a file of its own here (every one is an archive of the format). Links
// and directories are passed over. Empty when the folder cannot be read.
std::vector<std::string> ListArchiveNames(const std::string& setFolder);

// One entry of the chooser: an archive, or a run of several volumes.
struct TArchiveRun {
    std::string Name;               // the first volume's base name
    uint32_t Volumes = 1;           // through the volume marked last, else through the highest found
    std::vector<uint32_t> Missing;  // of those, the numbers with no file of the run (none, or another run's)
    std::vector<uint32_t> Damaged;  // of those, the numbers whose file does not read as a volume
    bool LastFound = true;          // false: no volume marked last was found, so more may be missing after them
    bool Complete() const { return LastFound && Missing.empty() && Damaged.empty(); }
    bool operator==(const TArchiveRun&) const = default;
};

// The files ListArchiveNames lists, in its order, with the later volumes of
// a run under its first volume's entry: a file named as a later volume
// stays an entry of its own when its first is not listed or FindRunVolumes
// does not count it as that run's. Trailers are read only for a first volume
// that a file is named a later volume of, so a folder of single archives is
// listed by its names alone (and a first volume none of whose later volumes
// are there shows as a single archive).
std::vector<TArchiveRun> ListArchives(const std::string& setFolder);

// The base name of the newest archive of the set folder by its date name
// ("YYMMDD hhmmss", as backup runs name them): a run's first volume, never a
// later one; empty when there is none. Renamed archives are not considered.
std::string NewestDatedArchive(const std::string& setFolder);

// Deletes the archive for good (there is no trash folder), with every volume
// of its run (DeleteRunVolumes). True when it went.
bool DeleteArchive(const std::string& setFolder, const std::string& name);

// Gives the archive the base name `newName` in the same folder, and each
// later volume of its run the new name with its number ("new_2"). Fails,
// changing nothing, when any file already bears one of the new file names (a
// hidden one too) or the name is empty or holds a separator.
bool RenameArchive(const std::string& setFolder, const std::string& oldName, const std::string& newName);
