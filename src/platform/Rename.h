// Renaming that never replaces: rename(2) silently replaces an existing
// target, where the program expects a rename onto a taken name to fail.
#pragma once

#include <filesystem>

enum class RenameResult {
    Renamed,
    TargetExists,  // the new name is taken (by anything, a dangling link too); nothing changed
    Failed,        // anything else; nothing changed
};

// Where the file system cannot rename without replacing, a file is renamed
// by a second link and the removal of the first; a directory then fails.
RenameResult RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// The same within one open folder (a descriptor), by names of that folder.
RenameResult RenameNoReplaceIn(int folder, const char* from, const char* to);
