// One restore run: the input checks made before an archive is chosen, then
// the chosen archive recreated below the restore directory, with the files
// counted and the statistics kept. The window chooses the archive in its
// chooser between the two steps; the command line names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/BackupFile.h"
#include "archive/RecordFeed.h"
#include "run/RunHost.h"
#include "run/Settings.h"

struct TReplacedFile;

struct TRestoreRequest {
    std::string Dest;
    std::string Source;        // the restore directory proposed
    std::string ExcludeMasks;  // trimmed by the check
    std::string Time;          // only checked for being filled in
};

class TRestoreRun {
public:
    TRestoreRun(TBackupFile& file, TRunHost& host);

    // The set folder whose archives may be restored, or none after an input
    // error or when the user declines to go on without a source directory.
    std::optional<std::string> CheckInput(TRestoreRequest& request);

    // Creates `preparedFolder` (the window's proposed restore directory,
    // whichever was chosen; empty for none), then restores the archive below
    // `restoreDirectory`, which is made with its first file (an empty one is
    // refused). Where that would replace files of the restore directory with
    // other content, the host is asked first, and a No restores nothing.
    // True when every file was restored; a finished run counts in the
    // statistics.
    bool Run(const std::string& archivePath, const std::string& restoreDirectory, const std::string& preparedFolder,
             TStatistics& statistics);

    // The records restored (TRestoreOptions::Choice): every record unless set.
    TRecordChoice Choice;
    // A record written under another name (TRestoreOptions::Renamed), which
    // replaces nothing, so nothing is asked: where the name is taken already
    // the run says so in its failure box and restores nothing.
    std::optional<TRenamedRecord> Renamed;

    const TRunCounts& Counts() const { return counts_; }

private:
    // False when the restore would replace files and the host said No.
    bool MayReplace(const std::string& archivePath, const std::string& restoreDirectory);
    // False, once the host was told, when the name of the renamed record is taken.
    bool RenamedNameFree(const std::string& restoreDirectory);
    // The box and the status line of a failed or cancelled run; false.
    bool Failed(const std::string& archivePath, const std::string& reason);

    TBackupFile& file_;
    TRunHost& host_;
    TRunCounts counts_;
};

// The name a version of the file `archiveName` is restored under beside the
// file itself: the archive's base name (its date and time) in parentheses
// before the extension, "src\\main (261217 101010).cpp", or at the end of a
// name without one; the leading dots of a name such as ".gitignore" are no
// extension. Archive names, Shift-JIS with '\\' between parts.
std::string DatedArchiveName(std::string_view archiveName, std::string_view archiveBase);

// The question the window asks before a restore replaces files: how many, the
// first few (newest first, with their last-write times), and what No does.
std::string ReplaceQuestion(const std::vector<TReplacedFile>& files);
