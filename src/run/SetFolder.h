// Where the archives of a source go (the set folder), what a run's archive is
// called, and removing archives that have grown too old.
// Texts are Shift-JIS; paths use this platform's separator.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Destination, a separator unless it already ends with one, and the leaf name
// of the source (empty when the source ends with a separator). A source whose
// leaf is "." or ".." gets the real name of the folder it names, so its
// archives stay below the destination.
std::string MakeSetFolder(const std::string& destination, const std::string& source);

// "YYMMDD hhmmss" of a local time, for example "040502 125426".
std::string MakeArchiveName(const std::tm& now);

inline constexpr std::string_view kArchiveExtension = ".bck";

// A file of the set folder: the folder, a separator unless it ends with one, the name.
std::string JoinSetFolder(const std::string& setFolder, const std::string& fileName);

// Set folder, separator, archive name, ".bck".
std::string MakeArchivePath(const std::string& setFolder, const std::string& archiveName);

// Whether a base name is one MakeArchiveName gives ("YYMMDD hhmmss": digits, one blank).
bool IsArchiveDateName(std::string_view base);
// Whether a native file name is one MakeArchivePath gives ("YYMMDD hhmmss.bck").
bool IsRunArchiveName(std::string_view fileName);

// Creates the folder and its missing parents, readable by their owner only
// (existing folders keep their permissions); a failure shows later, when the
// archive cannot be created in it.
void PrepareFolder(const std::string& folder);

// A file of the set folder old enough to go: its path and its name without
// the last extension (Shift-JIS, as the status line shows it).
struct TOldArchive {
    std::filesystem::path Path;
    std::string Base;
};

// The regular files of the set folder named as a run names its archives
// (IsRunArchiveName) whose date is at least ageDays days (counted in whole
// seconds) before now. The current run's archive, every other name, links,
// directories and names that form no real date and time are left alone;
// ageDays -1 finds nothing. Nothing is changed.
std::vector<TOldArchive> FindOldArchives(const std::string& setFolder, const std::string& currentArchiveName,
                                         int ageDays, const std::tm& now);

// Deletes the files FindOldArchives finds. onDeleting gets each base name
// before its file goes; failed deletions are passed over. Returns the number
// deleted.
int DeleteOldArchives(const std::string& setFolder, const std::string& currentArchiveName, int ageDays,
                      const std::tm& now, const std::function<void(const std::string& base)>& onDeleting);

// Why no archive can be made in the set folder, naming the path in the way
// and the system's reason ("Permission denied", "Not a directory"), or none.
std::optional<std::string> SetFolderProblem(const std::string& setFolder);
