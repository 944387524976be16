// The archives of a set folder as the restore chooser shows them, and the two
// things the user may do to one by hand. An archive is named by its base name,
// the file name without ".bck"; names are Shift-JIS.
//
// Only what a name can be passed back for is listed: a file whose native name
// has no exact Shift-JIS form could be neither restored, renamed nor deleted by
// that name, so it is left out.
#pragma once

#include <string>
#include <vector>

// The base names of the regular files of the set folder whose names end in
// ".bck" (exactly, lower case) and do not start with '.', in Shift-JIS byte
// order: date order for the names the backup run gives. Links and directories
// are passed over. Empty when the folder cannot be read.
std::vector<std::string> ListArchiveNames(const std::string& setFolder);

// The base name of the newest archive of the set folder by its date name
// ("YYMMDD hhmmss", as backup runs name them); empty when there is none.
// Renamed archives are not considered.
std::string NewestDatedArchive(const std::string& setFolder);

// Deletes the archive for good (there is no trash folder). True when it went.
bool DeleteArchive(const std::string& setFolder, const std::string& name);

// Gives the archive the base name `newName` in the same folder. Fails, changing
// nothing, when any file already bears the new file name (a hidden one too)
// or the name is empty or holds a separator.
bool RenameArchive(const std::string& setFolder, const std::string& oldName, const std::string& newName);
