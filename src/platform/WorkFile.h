// Work files: the hidden files that pending files (PendingFile.h) and
// restored files (TargetTree.h) are written under beside their final place
// until they are complete. Their names are ours alone:
//
//     "." + final name + ".sorvane-" + six ASCII letters or digits
//
// The mark keeps them apart from a user's own hidden files, even from one
// named like a copy of its neighbour (".notes.txt.backup"), so that a run may
// remove an abandoned work file, and a backup leave any work file out, by its
// name alone. Whether one is still being written only its lock tells: every
// work file is locked while its writer lives (FileHandle.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/DirectoryListing.h"

// The letters or digits that make one work file's name unique.
inline constexpr std::size_t kWorkFileUniqueLength = 6;

// A work file's name for `finalName` up to its unique letters. A long final
// name is shortened, so that the whole stays within the longest name a folder
// takes.
std::string WorkFileStem(std::string_view finalName);
// The final name in a work file's name, shortened as WorkFileStem shortens
// it; empty for any other name.
std::string_view FinalNameOfWorkFile(std::string_view name);
inline bool IsWorkFileName(std::string_view name) { return !FinalNameOfWorkFile(name).empty(); }
// Whether `letters` may be a work file's unique part: as many ASCII letters or digits.
bool AreUniqueLetters(std::string_view letters);

// Removes from a folder the regular files (not links) whose names `accepts`
// and that no live handle holds locked. Returns how many went.
int RemoveUnlockedFiles(const TDirectoryHandle& folder, const std::function<bool(std::string_view name)>& accepts);
