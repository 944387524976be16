// TBackupFile writes a source tree into one archive (Backup) and recreates the
// files of an archive below a directory (Restore), reporting to its caller
// through TRunFeedback. Runs are synchronous: the caller's window stays alive
// because every poll pumps its messages, throttled by ProgressDue.
//
// Safety beyond the format: the archive is written under a hidden name and
// renamed into place only once it is complete and on disk; a file the format
// cannot record ends the run at once with a message naming it; a file that
// changes size while it is stored still yields a well-formed record; a
// restore never writes outside its target and never follows a link found
// there; a damaged archive stops the reader with a message naming the record.
//
// The archive's bytes go through a byte sink and come from a byte source
// (ByteStream.h): callers with a path get the file opened here, the fuzzer
// hands memory over, and tests put a failing sink in the file's place.
// Every failure leaves its reason in FailureReason, whether or not a box
// showed it, so a caller without a window can still say why.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveStream.h"
#include "archive/ByteStream.h"
#include "archive/RunFeedback.h"
#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "platform/TargetTree.h"

class LZSHReader;
class TFileContentReader;
class TLZSHCompressor;
class TPackedBuffer;
class TPackingPipeline;
class TPreviousArchive;
struct TPackingJob;

class TBackupFile {
public:
    explicit TBackupFile(TRunFeedback& feedback);
    virtual ~TBackupFile();
    TBackupFile(const TBackupFile&) = delete;
    TBackupFile& operator=(const TBackupFile&) = delete;

    // All paths and masks are Shift-JIS texts. An exclude mask ending with a
    // separator ("node_modules\\", ".git/") leaves out matching folders with
    // everything below them; the report names each. compressType 0 stores every
    // file; 1 to 4 compress with the search depths 64, 128, 256 and
    // unlimited, storing a file whose packed stream would not be smaller.
    // True when every selected file was stored and the run was not cancelled;
    // on false no file is left at archivePath by this run.
    bool Backup(const std::string& archivePath, const std::string& sourceDirectory, const std::string& includeMasks,
                const std::string& excludeMasks, int compressType);
    // True when the end byte was reached, every file was written and the run
    // was not cancelled. Failures are shown through ShowFailure. The source
    // is read from its first byte.
    bool Restore(const std::string& archivePath, const std::string& targetDirectory);
    bool Restore(TByteSource& archive, const std::string& targetDirectory);
    // Reads every record as Restore does, writing nothing.
    bool Verify(const std::string& archivePath);
    bool Verify(TByteSource& archive);

    // Why the last Backup, Restore or Verify returned false, in one Shift-JIS
    // line; empty after a success and after a cancel. Where a failure box was
    // shown, the same text without its line breaks.
    const std::string& FailureReason() const { return failureReason_; }

    // True, once per more than 50 ms program-wide, when the gauge may be moved.
    static bool ProgressDue();
    // Pumps the caller's messages; true when the run is to stop.
    bool PollCancel();

    int FileCount() const { return fileCount_; }
    // Full path of the file about to be stored or restored.
    const std::string& ProcessFile() const { return processFile_; }
    std::function<void(TBackupFile& sender)> OnProcessFileChange;
    // The content of the file being stored, in order, each byte of its
    // recorded size once (zeros where the file ended early), between its
    // OnProcessFileChange and the next; so a caller counts without reading
    // the file again.
    std::function<void(std::span<const char> bytes)> OnFileData;

    // Masks (';' or ',' between them) that a record's leaf name must match to
    // be restored or verified; the others are passed over. Empty: every record.
    std::string RestoreMasks;

    // An earlier archive of the same source (Shift-JIS path, empty for none).
    // A compressed backup copies its records for files whose bytes have not
    // changed, which writes the same archive as packing them again; an
    // archive that cannot be read offers no records and fails nothing.
    std::string PreviousArchive;
    // Cores that pack files at once in a compressed backup: 0 for those this
    // process may use. The archive does not depend on it.
    int PackingCores = 0;

    // A file that cannot be opened is tried RetryAttempts times, RetryPause
    // apart, before the caller is asked whether to try again.
    int RetryAttempts = 60;
    std::chrono::milliseconds RetryPause{1000};

protected:
    // Where Backup writes the archive file's bytes; tests wrap it.
    virtual std::unique_ptr<TByteSink> MakeArchiveSink(TFileHandle& archive);

private:
    // CorruptStream: a packed stream that does not decode to its record's
    // size; the file is still finished and the reader goes on by the data length.
    enum class ContentResult { Ok, Cancelled, Damaged, WriteFailed, CorruptStream };
    enum class CompressOutcome { Written, Stopped, StoreInstead };

    bool WalkDirectory(const std::string& prefix, const std::filesystem::path& directory);
    bool WalkSubdirectory(const std::string& relative, const std::filesystem::path& directory);
    bool BackupEntry(const std::string& relative, const std::filesystem::path& path, EntryKind kind);
    bool StoreFile(const std::string& archiveName, const std::filesystem::path& path);
    TFileHandle OpenWithRetries(const std::filesystem::path& path, TFileTimes& times);
    bool WriteContent(const std::string& archiveName, TFileContentReader& content, int32_t size);
    bool WriteStoredContent(LZSHReader& content, int32_t size);
    CompressOutcome WriteCompressedContent(const std::string& archiveName, TFileContentReader& content, int32_t size);
    // Copies the earlier archive's record when it expands to the file's
    // bytes; StoreInstead, with the file rewound, when it does not.
    CompressOutcome ReuseRecord(const std::string& archiveName, TFileContentReader& content, int32_t size);
    // The content block of data packed (or copied) under `method`, and its report.
    bool WritePackedContent(uint8_t method, TPackedBuffer& packed, int32_t size);
    // The end of every stored file's record: gauge, cancel poll, write check, count.
    bool FinishRecord();
    void ReportStored(int32_t size);
    // Notes in the report a file that changed size while it was stored.
    void ReportSizeChange(bool changed);

    // Compressed backups pack files side by side (PackingPipeline.h); these
    // keep the records and the report in the walk's order.
    void StartPacking();
    bool FinishPacking(bool ok);
    bool QueueFile(const std::string& archiveName, int32_t size, const TFileTimes& times, TFileHandle& source);
    // Writes the jobs that are done, oldest first, waiting (and pumping) while
    // the window is full; with `all`, until none is left.
    bool WriteQueued(bool all);
    bool WriteJob(TPackingJob& job);
    // Moves the gauge when ProgressDue allows; true when the run is to stop.
    bool ProgressCancelled(int64_t done, int64_t total);
    // Reports a file that ends the run, in the report and in a failure box.
    bool FailFile(const std::string& name, const std::string& reason);
    // Shows a failure box and keeps its text as the reason; false.
    bool Fail(const std::string& caption, const std::string& text);
    // Keeps the reason of a failure that shows no box; false.
    bool NoteFailure(const std::string& reason);
    // Ends a cancelled run, which has no failure reason; false.
    bool Cancelled();
    void ReportSkipped(const std::string& relative, const std::string& reason);

    // The archive file for Restore and Verify; none, with the reason noted, when it cannot be opened.
    std::unique_ptr<TByteSource> OpenArchive(const std::string& archivePath);
    bool ReadArchive(TByteSource& archive, TTargetTree* target, const std::string& failureCaption);
    bool ExtractAll(TTargetTree* target, const std::string& failureCaption);
    // written counts the bytes given to the output, so the length is set only where it differs.
    ContentResult ReadContent(const TArchiveRecord& record, TFileHandle* output, int64_t& written);
    ContentResult ReadStoredContent(const TArchiveRecord& record, TFileHandle* output, int64_t& written);
    ContentResult ReadCompressedContent(const TArchiveRecord& record, TFileHandle* output, int64_t& written);

    void SetProcessFile(std::string path);

    TRunFeedback& feedback_;
    std::filesystem::path archivePath_;
    std::string archiveText_;  // Shift-JIS form of archivePath_, for messages
    std::string rootDirectory_;
    std::filesystem::path rootNative_;
    std::string includeMasks_;
    std::string excludeMasks_;
    int compressType_ = 0;
    int fileCount_ = 0;
    int excludedFolders_ = 0;
    std::string processFile_;
    std::string failureReason_;
    TArchiveWriter* writer_ = nullptr;
    TArchiveReader* reader_ = nullptr;
    std::vector<TDirectoryId> walkChain_;
    std::unique_ptr<TLZSHCompressor> compressor_;
    std::unique_ptr<TPackingPipeline> pipeline_;
    std::unique_ptr<TPreviousArchive> previous_;
    int64_t queuedBound_ = 0;  // the most archive bytes the queued records can take
    bool writingQueued_ = false;
};
