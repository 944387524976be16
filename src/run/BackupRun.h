// One backup run, the same from the window's button, the automatic backup and
// the command line: input checks, trimmed masks, the set folder and the dated
// archive name, the archive written by TBackupFile, old archives deleted,
// counts and statistics. Files, bytes and lines are counted as the archive
// writer reads each file, so no file is opened twice.
#pragma once

#include <string>

#include "run/RunHost.h"
#include "run/Settings.h"

class TBackupFile;

struct TBackupRequest {
    std::string Dest;
    std::string Source;
    std::string IncludeMasks;  // trimmed by the run
    std::string ExcludeMasks;  // trimmed by the run
    TAgeLimit AgeLimit;        // an empty text is an input error
    TCompressType Compress = TCompressType::Stored;
    // The history set the run comes from, as the statistics name it.
    std::string History;
};

class TBackupRun {
public:
    TBackupRun(TBackupFile& file, TRunHost& host);

    // True when the archive was written. Reads DoLineCount and LineCountMask
    // (trimmed in place) of `settings` and adds a finished run to its
    // statistics; a failed or cancelled run changes nothing but the counts.
    bool Run(TBackupRequest& request, TSettings& settings);

    // False when the run stopped at its input checks.
    bool Started() const { return !archivePath_.empty(); }
    const TRunCounts& Counts() const { return counts_; }
    const std::string& ArchivePath() const { return archivePath_; }

private:
    bool CheckInput(const TBackupRequest& request);
    // The failure box and status line of a run that wrote no archive; false.
    bool Failed(const std::string& text);
    void CountFileData(const char* data, std::size_t size);

    TBackupFile& file_;
    TRunHost& host_;
    TRunCounts counts_;
    bool countLines_ = false;
    std::string archivePath_;
};

// The Shift-JIS leaf name of a path the archive object reports.
std::string LeafName(const std::string& path);

// Whether a directory text of a run names an existing directory. A final
// separator is allowed: a destination may end with one, and a source that
// does sends its archives straight into the destination.
bool IsRunDirectory(const std::string& text);
