// One backup run, the same from the window's button, the automatic backup and
// the command line: input checks, trimmed masks, the set folder and the dated
// archive name, the archive written by TBackupFile, old archives deleted,
// counts and statistics. Files, bytes and lines are counted as the archive
// writer reads each file, so no file is opened twice.
//
// Runs on one set folder take turns: each holds a lock on the folder from
// before the archive is begun until old archives are deleted, and removes the
// hidden archives that killed runs left there. An archive never replaces
// another (a taken name moves it to the next free second), and old archives
// are deleted only after a run that stored files, passed nothing over and
// stored every file whole. Once the archive has its name the run has
// succeeded: a cancel after that only keeps the deletion from starting.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

#include "archive/BackupFile.h"
#include "platform/CachePlace.h"
#include "platform/DirectoryListing.h"
#include "run/FileIndex.h"
#include "run/RunClock.h"
#include "run/RunHost.h"
#include "run/Settings.h"

struct TBackupRequest {
    std::string Dest;
    std::string Source;
    std::string IncludeMasks;  // trimmed by the run
    std::string ExcludeMasks;  // trimmed by the run
    TAgeLimit AgeLimit;        // an empty text is an input error
    TCompressType Compress = TCompressType::Stored;
    // The history set the run comes from, as the statistics name it.
    std::string History;
    // The window keeps the defaults; the command line's options change them.
    TUnreadablePolicy Unreadable;
    // Read the new archive back against its checksums before old archives
    // are deleted; a file that does not match fails the run.
    bool VerifyAfter = false;
    // Read every file, trusting no file index (FileIndex.h) to tell an unchanged one.
    bool Reread = false;
    // The most bytes one archive of the run holds before the run continues in
    // its next volume (TBackupOptions::VolumeLimit); the format's limit unless
    // the command line asks for less.
    int64_t VolumeLimit = kFormatLimit;
};

// What keeps a backup from starting, in the order the inputs are checked.
enum class TBackupInputProblem {
    Unfilled,  // no source, no destination or no age text
    NoSource,  // the source is no existing directory
    NoDest,    // the destination is no existing directory
};

// The first problem of the request's inputs, or none. A run stops there,
// showing BackupInputMessage; the command line's dry run says it in its own words.
std::optional<TBackupInputProblem> BackupInputProblem(const TBackupRequest& request);
// The window's words for a problem of the inputs.
std::string BackupInputMessage(TBackupInputProblem problem);

class TBackupRun {
public:
    TBackupRun(TBackupFile& file, TRunHost& host);

    // True when the archive was written. Reads DoLineCount and LineCountMask
    // (trimmed in place) of `settings` and adds a finished run to its
    // statistics; a failed or cancelled run changes nothing but the counts.
    bool Run(TBackupRequest& request, TSettings& settings);

    // How long a run waits for another run on the same set folder before it fails.
    std::chrono::milliseconds FolderWait{30000};
    // What names the archive and ages the old ones.
    TRunClock Clock = SystemTime;
    // Where the set folders' file indexes are kept.
    std::filesystem::path IndexFolder = UserCacheFolder();

    // False when the run stopped at its input checks.
    bool Started() const { return !archivePath_.empty(); }
    const TRunCounts& Counts() const { return counts_; }
    const std::string& ArchivePath() const { return archivePath_; }

private:
    void CountFileData(const char* data, std::size_t size);
    // Reads the set folder's index when it describes `previous`, the newest
    // run there (and the run may trust it), and begins this run's.
    void OpenIndexes(const std::string& setFolder, const std::string& previous, bool trusted);
    std::optional<TKnownFile> KnownFile(const std::string& archiveName, const TFileFacts& facts);
    // Counts a file the run did not read by its index entry, and enters every stored file in this run's index.
    void IndexStoredFile(const TStoredFile& file);
    void SaveIndex(const std::string& archiveName);
    // Busy when another run still held the folder after FolderWait, or the wait was cancelled.
    LockResult LockSetFolder(TDirectoryHandle& folder, bool& cancelled);
    // Deletes old archives unless the archive just written may lack files or
    // the run was cancelled after it was complete; the report says so then.
    void DeleteOldArchivesAfter(const std::string& setFolder, const std::string& archiveName, int ageDays,
                                const std::tm& now);
    // Why the old archives stay after a written archive, the sentence up to "、"; none when they may go.
    std::optional<std::string> KeepOldArchivesReason();
    // The status line after a written archive: how many files, and how many are not whole.
    std::string FinishedStatus() const;
    // Reads the written archive back against its checksums; false, with the failure shown, when a file differs.
    bool VerifyArchive();
    // The report's line for an archive that was not read back: the last backup's report says either.
    void NoteUnverified();
    // Shows the failure of a started run, naming the hidden file it wrote (empty: none was made); false.
    bool Failed(const std::string& failedFile, const std::string& reason);
    // Shows a failure box with this text and the failed status line; false.
    bool ShowFailure(const std::string& text);

    TBackupFile& file_;
    TRunHost& host_;
    TRunCounts counts_;
    bool countLines_ = false;
    std::string processName_;  // the archive name of the file being read
    // The lines of each file read whose lines are counted, until its record is complete
    // (a compressed backup reads files ahead of their records).
    std::unordered_map<std::string, int64_t> countedLines_;
    std::optional<TFileIndex> knownIndex_;
    std::optional<TFileIndex> newIndex_;  // none when the set folder's real path is unknown
    // The walk asks the known index for files in one order, the stored files come in another.
    TFileIndex::TCursor walkCursor_;
    TFileIndex::TCursor storedCursor_;
    std::filesystem::path indexPath_;
    std::string archivePath_;
};

// The Shift-JIS leaf name of a path the archive object reports.
std::string LeafName(const std::string& path);
// The leaf name of an archive name (a backslash between its parts).
std::string ArchiveLeafName(const std::string& archiveName);

// Whether a directory text of a run names an existing directory. A final
// separator is allowed: a destination may end with one, and a source that
// does (the root "/" among them) sends its archives straight into the
// destination.
bool IsRunDirectory(const std::string& text);
