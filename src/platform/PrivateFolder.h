// Folders that hold copies of the user's files are made readable by their
// owner only: an archive may hold a file that was private where it came from.
#pragma once

#include <filesystem>

// Creates the folder and its missing parents, each new one 0700; folders
// that exist keep their permissions. True when the folder exists afterwards.
bool MakePrivateFolders(const std::filesystem::path& folder);
