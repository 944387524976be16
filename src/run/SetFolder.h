// Where the archives of a source go (the set folder), what a run's archive is
// called, and removing archives that have grown too old. A run that took
// several volumes is old by its first volume's date name, and its volumes go
// with it, the first last.
// Texts are Shift-JIS; paths use this platform's separator.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/RunVolumes.h"
#include "platform/DirectoryListing.h"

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
// The same, or the name of a later volume of such an archive ("YYMMDD hhmmss_2.bck"), native.
bool IsRunVolumeName(std::string_view fileName);

// Creates the folder and its missing parents, readable by their owner only
// (existing folders keep their permissions); a failure shows later, when the
// archive cannot be created in it.
void PrepareFolder(const std::string& folder);

// The native names of the first volumes that a regular file of `entries` is
// named a later volume of (VolumeFileName). Only these can have later
// volumes, so only their trailers need reading to find a run.
std::set<std::string> FirstsNamedByLaterVolumes(const std::vector<TDirectoryEntry>& entries);

// The later volumes that FindRunVolumes counts as the run's of this first
// volume: present, or damaged (still the run's, and still to go with it); in
// order of number, none for a run of one. Another run's file under a
// volume's name is not among them.
std::vector<TRunVolume> LaterVolumes(const std::filesystem::path& firstVolume);

// Deletes a run's volumes, the last first and the first volume only once
// every later one went, so a run that could not go whole is still found by
// its first. A later volume already gone counts as gone. True when the
// first volume was deleted.
bool DeleteRunVolumes(const std::filesystem::path& firstVolume, const std::vector<TRunVolume>& later);

// An archive of the set folder old enough to go, with the later volumes of
// its run: its path, its name without the last extension (Shift-JIS, as the
// status line shows it) and the volumes that go with it.
struct TOldArchive {
    std::filesystem::path Path;
    std::string Base;
    std::vector<TRunVolume> Later;
};

// The regular files of the set folder named as a run names its archives
// (IsRunArchiveName) whose date is at least ageDays days (counted in whole
// seconds) before now, each with its run's later volumes. The current run's
// archive and volumes, every other name, links, directories and names that
// form no real date and time are left alone; ageDays -1 finds nothing.
// Nothing is changed.
std::vector<TOldArchive> FindOldArchives(const std::string& setFolder, const std::string& currentArchiveName,
                                         int ageDays, const std::tm& now);

// Deletes the archives FindOldArchives finds, each with its run's volumes
// (DeleteRunVolumes). onDeleting gets each base name before its files go;
// failed deletions are passed over. Returns the number of archives deleted.
int DeleteOldArchives(const std::string& setFolder, const std::string& currentArchiveName, int ageDays,
                      const std::tm& now, const std::function<void(const std::string& base)>& onDeleting);

// Why no archive can be made in the set folder, naming the path in the way
// and the system's reason ("Permission denied", "Not a directory"), or none.
std::optional<std::string> SetFolderProblem(const std::string& setFolder);
