// The system's own wildcard matchers. Mask lists are separated by ';' or ','.
//
// File masks (MatchMask, MatchMaskList): name and mask are split at their last
// dot and each half is compared on its own; "*" ends a half's comparison
// without backtracking, so a mask without a dot takes any extension ("readme"
// matches readme.txt). "?" takes one (possibly double-byte) character, ASCII
// letters compare without case.
//
// Folder masks (MatchFolderMaskList) name one folder exactly, so they follow
// plainer rules: the mask covers the whole folder name, dots included (".git"
// is not "mirror.git", "node_modules" not "node_modules.bak"); "*" takes any
// run of characters wherever it stands, "?" any one character; ASCII letters
// compare without case; a double-byte character is compared whole, so its
// second byte never stands for "\" or a letter on its own.
#pragma once

#include <cstddef>
#include <string_view>

bool MatchMaskList(std::string_view name, std::string_view list);

// A mask that ends with a path separator ("\", or "/" as typed on this
// platform) at a character boundary names folders, not files: MatchMaskList
// passes it over, MatchFolderMaskList matches the part before the separator
// against a folder's own name with the folder rules above.
bool IsFolderMask(std::string_view mask);
bool MatchFolderMaskList(std::string_view folderName, std::string_view list);
bool MatchMask(std::string_view name, std::string_view mask);

// Choosing files of an archive by their archive names ("src\\app\\main.cpp"): a
// mask without a separator is a file mask on the file's own name, as in
// MatchMaskList; one with "\" or "/" at a character boundary is a path from the
// archive's top that names one file or a folder with everything below it
// ("src/app/" and "src/app" alike), byte for byte.
bool MatchPathOrMaskList(std::string_view archiveName, std::string_view list);

// 1-based position of the last occurrence of part in text that does not begin
// on the second byte of a double-byte character; 0 when there is none.
std::size_t LastPos(std::string_view part, std::string_view text);
