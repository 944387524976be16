// TBackupFile writes a source tree into one archive (Backup) and recreates the
// files of an archive below a directory (Restore), reporting to its caller
// through TRunFeedback. Runs are synchronous: the caller's window stays alive
// because every poll pumps its messages, throttled by ProgressDue.
//
// Safety beyond the format: the archive is written under a hidden name and
// renamed into place only once it is complete and on disk, never over an
// existing file; a file the format cannot record ends the run at once with a
// message naming it; a file that changes size while it is stored still yields
// a well-formed record, and is named and counted (SizeChangedFiles) so that
// no caller calls the run a plain success; a restore never writes outside its
// target and never follows a link found there, and a restored file takes its
// place only once it is complete; a damaged record costs only its file where
// the next record can still be found, any other damage stops the reader; the
// failure names the records. Every archive written here ends, after its end
// byte, with a checksum of each file's content (ChecksumTrailer.h); restore
// and verify hash what they read, and a file that does not match is named and
// never takes its place.
//
// The walk goes from open folder to open folder (DirectoryListing.h), so no
// path length limits it; whatever it cannot look at or read is named in the
// report and counted (PassedOver), never dropped in silence. It never enters
// the folder that holds the archive and never stores a work file (WorkFile.h),
// its own or another run's, so a destination inside the source does not feed
// archives into archives. A link is the user's layout, not a failure: it is
// stored as the file it leads to only when that file lies inside the source;
// any other link (to a folder, out of the source, nowhere) is named in the
// report with why and counted apart, and no link to a folder is entered.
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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveStream.h"
#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"
#include "archive/RecordFeed.h"
#include "archive/RunFeedback.h"
#include "archive/SourceWalk.h"
#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "platform/TargetTree.h"

class LZSHReader;
class TFileContentReader;
struct TPreviousRecord;
class TLZSHCompressor;
class TPendingFile;
class TPackedBuffer;
class TPackingPipeline;
class TPreviousArchive;
class TFactsAhead;
struct TPackingJob;

class TBackupFile;

// What a backup does with a file it cannot open.
struct TUnreadablePolicy {
    // It is tried RetryAttempts times (at least once), RetryPause apart,
    // before the caller is asked whether to try again.
    int RetryAttempts = 60;
    std::chrono::milliseconds RetryPause{1000};
    // Instead, such a file, and one whose name cannot be recorded, is
    // reported and passed over (no question asked).
    bool SkipUnreadable = false;
    // A file too large for any archive of the format (2 GiB) is reported and
    // passed over, so the run goes on and ends incomplete; off, it ends the run.
    bool SkipTooLarge = true;
};

// Where the earlier run holds a record: its volume (1 for the first, and for
// a run of one archive) and the offset of the record's marker byte there.
struct TRecordPlace {
    uint32_t Volume = 1;
    int64_t Offset = 0;
};

// A file of a repeat backup that has not changed since the earlier run
// stored it: that run's record of it, and the content hash it had.
struct TKnownFile : TRecordPlace {
    TContentHash Hash;
};

// A file just stored, as the archive's record and trailer hold it.
struct TStoredFile {
    const std::string& Name;  // the archive name
    const TFileFacts& Facts;  // from the look before it was read (or copied)
    int64_t RecordOffset = 0;
    uint32_t Volume = 1;  // the volume of the run that holds the record
    TContentHash Hash;
    bool Unread = false;       // copied from the earlier archive without being opened
    bool SizeChanged = false;  // stored at the length it had when opened, which changed
};

// How one Backup runs. Given with the call and kept by nothing after it, so
// no run inherits another's callbacks.
struct TBackupOptions {
    // The first volume of an earlier run of the same source (Shift-JIS path,
    // empty for none); its later volumes are found beside it. A compressed
    // backup copies its records for files whose bytes have not changed,
    // which writes the same archive as packing them again; a volume that
    // cannot be read offers no records and fails nothing.
    std::string PreviousArchive;
    // Cores that pack files at once in a compressed backup: 0 for those this
    // process may use. The archive does not depend on it.
    int Cores = 0;
    TUnreadablePolicy Unreadable;
    // Called with the sender's ProcessFile set, before the file is stored.
    std::function<void(TBackupFile& sender)> OnProcessFileChange;
    // The content of the file being stored, in order, each byte of its
    // recorded size once (zeros where the file ended early), between its
    // OnProcessFileChange and the next; so a caller counts without reading
    // the file again.
    std::function<void(std::span<const char> bytes)> OnFileData;
    // With an earlier archive: whether the file `archiveName`, which looks as
    // `facts` say, is known unchanged since that archive stored it. A file
    // whose record there still carries the hash given is copied without being
    // opened, its content never reaching OnFileData; any other is read. The
    // earlier archive serves a stored backup (type 0) only through this.
    std::function<std::optional<TKnownFile>(const std::string& archiveName, const TFileFacts& facts)> KnownFile;
    // With an earlier archive: where it holds the record of the file
    // `archiveName`, changed or not, when that is known (from the run's file
    // index); the record is then taken from there, where that volume's
    // trailer vouches for its offsets, and is none when it cannot stand in.
    // Unset, none known, or a volume without such a trailer: looked for by
    // name among all.
    std::function<std::optional<TRecordPlace>(const std::string& archiveName)> KnownRecordOffset;
    // Called once a file's record is complete, before the next file.
    std::function<void(const TStoredFile& file)> OnFileStored;
    // Called when the complete archive's path is taken by another file: the
    // next path to try (Shift-JIS, same folder), or an empty text to give up.
    // The archive takes the last path offered. Unset: a taken path fails the run.
    // For a run of several volumes, the path is the first's, and it is taken
    // when any volume's name is (VolumeNames.h).
    std::function<std::string(const std::string& takenPath)> OnArchivePathTaken;
    // The most bytes a volume holds: a record that would take the archive
    // past it goes into the next volume, which the run then continues in.
    // A record larger than the limit alone fills a volume of its own, up to
    // the format's limit. Tests use a few KiB.
    int64_t VolumeLimit = kFormatLimit;
};

// One record written under another archive name than its own.
struct TRenamedRecord {
    std::string Name;  // the record's archive name
    std::string As;    // the name it is written under, below the same target
};

// How one Restore or Verify reads.
struct TRestoreOptions {
    // The records restored or verified; the others are passed over.
    TRecordChoice Choice;
    // Restore and Verify read and expand the records ahead on other threads
    // while the current file is written (or hashed); off, they read
    // everything on the caller's thread. The files, events, texts and checks
    // are the same either way.
    bool DecodeAhead = true;
    // Cores that expand records at once with DecodeAhead: 0 for those this
    // process may use. The restored files do not depend on it.
    int Cores = 0;
    // Called with the sender's ProcessFile set, before the file is written or checked.
    std::function<void(TBackupFile& sender)> OnProcessFileChange;
    // Where set, the record of that name is written under the other, which
    // it takes only where nothing holds it yet: a taken name fails the run
    // and keeps what it holds. The target's own rules stay (no link
    // followed, nothing written outside it, a hidden name until complete).
    std::optional<TRenamedRecord> Renamed;
};

class TBackupFile : private TSourceVisitor {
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
    // True when every selected file was stored or, where that is allowed,
    // reported and passed over (PassedOver), and the run was not cancelled;
    // on false no file is left at archivePath by this run. The archive never
    // replaces an existing file (TBackupOptions::OnArchivePathTaken).
    bool Backup(const std::string& archivePath, const std::string& sourceDirectory, const std::string& includeMasks,
                const std::string& excludeMasks, int compressType, const TBackupOptions& options = {});
    // True when the end byte was reached, every file was written and the run
    // was not cancelled. Failures are shown through ShowFailure. The source
    // is read from its first byte. Given a path, a run of several volumes is
    // read volume after volume from its first (RunVolumes.h): a volume that
    // is missing, another run's or damaged is named, and the others are still
    // read.
    bool Restore(const std::string& archivePath, const std::string& targetDirectory,
                 const TRestoreOptions& options = {});
    bool Restore(TByteSource& archive, const std::string& targetDirectory, const TRestoreOptions& options = {});
    // Reads every record as Restore does, writing nothing.
    bool Verify(const std::string& archivePath, const TRestoreOptions& options = {});
    bool Verify(TByteSource& archive, const TRestoreOptions& options = {});

    // Why the last Backup, Restore or Verify returned false, in one Shift-JIS
    // line; empty after a success and after a cancel. Where a failure box was
    // shown, the same text without its line breaks.
    const std::string& FailureReason() const { return failureReason_; }

    // What the last Restore or Verify could prove of the content: the archive
    // carries no checksums (an older one, or one written elsewhere), every file
    // it read matched its checksum (a file that did not is a failure, named,
    // and never takes its place), or its checksum trailer is damaged and the
    // files were restored as from an archive without checksums.
    enum class TChecksums { None, Matched, Damaged };
    TChecksums Checksums() const { return checksums_; }
    // Why the trailer is damaged (Shift-JIS), after Damaged.
    const std::string& ChecksumProblem() const { return checksumProblem_; }

    // True, once per 50 ms program-wide, when the gauge may be moved.
    static bool ProgressDue();
    // Pumps the caller's messages; true when the run is to stop.
    bool PollCancel();

    int FileCount() const { return fileCount_; }
    // Full path of the file about to be stored or restored.
    const std::string& ProcessFile() const { return processFile_; }
    // During a backup: the archive name of the file ProcessFile names.
    const std::string& ProcessArchiveName() const { return processArchiveName_; }
    // Entries of the last Backup that could not be examined or read and were passed over.
    int PassedOver() const { return passedOver_; }
    // Archive names of the files of the last Backup whose length changed
    // while they were read: their records hold the length at opening, cut or
    // filled up with zeros, so the archive lacks their true content.
    const std::vector<std::string>& SizeChangedFiles() const { return sizeChanged_; }
    // The hidden file the last Backup wrote the archive into, as a Shift-JIS
    // path; a failed run has removed it. Empty when the run made none.
    const std::string& TemporaryText() const { return temporaryText_; }

protected:
    // Where Backup writes the archive file's bytes; tests wrap it.
    virtual std::unique_ptr<TByteSink> MakeArchiveSink(TFileHandle& archive);

private:
    enum class CompressOutcome { Written, Stopped, StoreInstead };

    // The walk's calls (SourceWalk.h): the run stores what the selection hands it.
    bool Store(const std::string& relative, const std::string& archiveName, const TDirectoryHandle& folder,
               const std::string& name) override;
    // Reports an entry not stored and why, counting it where the run must; false when it ends the run.
    bool Skip(const std::string& relative, TSkipReason reason) override;
    // Looks ahead at the files' metadata on the helper thread, where that pays.
    void FilesAhead(const TDirectoryHandle& folder, std::vector<std::string> names) override;
    void FilesDone() override;
    // The native path of an entry below the source folder (relative: not empty).
    std::string SourcePath(const std::string& relative) const;
    // Stores the entry `name` of `folder`, opened there with OpenWithRetries.
    bool StoreFile(const std::string& archiveName, const TDirectoryHandle& folder, const std::string& name);
    // False when the run is to stop; true with `file` closed when it was passed over.
    bool OpenWithRetries(const TDirectoryHandle& folder, const std::string& name, const std::string& archiveName,
                         TFileHandle& file, TFileFacts& facts);
    // A name the archive cannot hold: the run ends, or with SkipUnreadable the file is passed over.
    bool RefuseName(const std::string& relative, const std::string& reason);
    // Whether every volume's name beside `first` is free.
    bool VolumeNamesFree(const std::filesystem::path& first) const;
    // Removes the volumes after `number` just named beside `first`, when a later step of naming failed.
    void UnpublishAfter(const std::filesystem::path& first, std::size_t number);
    bool WriteContent(const std::string& archiveName, TFileContentReader& content, int32_t size);
    bool WriteStoredContent(LZSHReader& content, int32_t size);
    CompressOutcome WriteCompressedContent(const std::string& archiveName, TFileContentReader& content, int32_t size);
    // Copies the earlier archive's record when it stands in for the file's
    // bytes (RecordStandsIn); StoreInstead, with the file rewound, when not.
    CompressOutcome ReuseRecord(const TPreviousRecord& record, TFileContentReader& content, int32_t size);
    // The earlier archive's record that may stand in for the file, or none.
    std::optional<TPreviousRecord> PreviousRecordFor(const std::string& archiveName, int32_t size);
    // The content block of data packed (or copied) under `method`, and its report.
    bool WritePackedContent(uint8_t method, TPackedBuffer& packed, int32_t size);
    // The pieces of WritePackedContent: the content head, the data (hashed
    // for the trailer), and the data hash and report line once it is all written.
    void BeginData(uint8_t method, int32_t dataLength);
    void PutData(std::span<const char> data);
    void EndData(const TContentHash& dataHash, uint8_t method, int32_t dataLength, int32_t size);
    // Copies the earlier archive's record of a file that KnownFile vouches
    // for, without opening the file; none when the file is to be read.
    std::optional<bool> CopyUnchanged(const std::string& archiveName, const TDirectoryHandle& folder,
                                      const std::string& name);
    // Whether a record of this name and data length fits the volume being
    // written, with its trailer entry and what closes the volume: below the
    // volume limit, or the format's for the volume's first record.
    bool FitsVolume(const std::string& archiveName, int64_t dataLength) const;
    // Before a record of this data length: the next volume when it does not fit this one.
    bool MakeRoom(const std::string& archiveName, int64_t dataLength);
    // Whether a file of this size fits no volume at all, even alone.
    static bool TooLarge(const std::string& archiveName, int64_t size);
    // A file too large for any archive: passed over with SkipTooLarge, else the run ends.
    bool RefuseTooLarge();
    // The volumes: the hidden file of the next one opened, the one being
    // written closed with its end byte and trailer, all of them named.
    bool OpenVolume();
    bool CloseVolume(bool last);
    bool NextVolume();
    std::filesystem::path VolumePath(std::size_t number) const;
    bool PublishVolumes();
    // The trailer entry of the record begun last gets its content hash (and,
    // for a stored record, whose data is its content, its data hash).
    void SetContentHash(const TContentHash& hash);
    // The end of every stored file's record: gauge, cancel poll, write check, count.
    bool FinishRecord();
    void ReportStored(int32_t size);
    // A record up to its content block, and its line in the report.
    void BeginRecord(const std::string& archiveName, const TFileFacts& facts);
    // Notes in the report, and counts, the record begun last when its file changed size while it was stored.
    void ReportSizeChange(bool changed);
    // The last words of the report: 正常終了 only for an archive that holds every file whole.
    std::string Outcome(bool ok) const;

    // Compressed backups pack files side by side (PackingPipeline.h); these
    // keep the records and the report in the walk's order.
    void StartPacking();
    bool FinishPacking(bool ok);
    bool QueueFile(const std::string& archiveName, const TFileFacts& facts, TFileHandle& source);
    // Queues the earlier archive's proven record of an unchanged file, to be
    // copied in its turn.
    bool QueueUnread(const std::string& archiveName, const TFileFacts& facts, const TPreviousRecord& record,
                     const TContentHash& hash);
    // The content block of the record begun last: the earlier archive's data for an unchanged file.
    bool WriteUnreadRecord(const TPreviousRecord& record, int32_t size);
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
    // A report line that follows the lines of the files queued before it.
    void ReportInOrder(std::string line);
    // The report's name of a walked folder: the source as given for the source itself.
    std::string ReportedName(const std::string& relative) const;
    // Reports and counts an entry that could not be looked at or read; true, the run goes on.
    bool PassOver(const std::string& shownName, const std::string& reason);

    // The archive file for Restore and Verify; none, with the reason noted, when it cannot be opened.
    std::unique_ptr<TByteSource> OpenArchive(const std::string& archivePath);
    // Calls `read` with each volume of the run whose first volume is at `archivePath`, in order.
    bool ForEachVolume(const std::string& archivePath, const std::string& failureCaption,
                       const std::function<bool(TByteSource&)>& read);
    bool ReadArchive(TByteSource& archive, TTargetTree* target, const TRestoreOptions& options,
                     const std::string& failureCaption);
    // sums: the trailer's checksums, or none for an archive without valid ones.
    bool ExtractAll(TRecordFeed& feed, TTargetTree* target, const std::string& failureCaption, const TTrailer* sums);
    // Whether the content just read (hashed) is the content the trailer records for the record.
    static bool ProvenBy(const TTrailer& sums, const TArchiveRecord& record, const TContentHasher& hasher);
    class TOutputSink;
    // Writes one file's content to its place (or nowhere when verifying).
    ContentResult ReadContent(TRecordFeed& feed, const TArchiveRecord& record, TFileHandle* output,
                              TContentHasher& hasher);

    void SetProcessFile(std::string path);

    TRunFeedback& feedback_;
    // The options of the Backup, or of the Restore or Verify, in progress;
    // none between calls, however the last one ended.
    const TBackupOptions* backupOptions_ = nullptr;
    const TRestoreOptions* restoreOptions_ = nullptr;
    std::filesystem::path archivePath_;
    std::string archiveText_;  // Shift-JIS form of archivePath_, for messages
    std::string rootDirectory_;
    std::filesystem::path rootNative_;
    std::string includeMasks_;
    std::string excludeMasks_;
    int compressType_ = 0;
    int fileCount_ = 0;
    int excludedFolders_ = 0;
    int linksPassedOver_ = 0;
    int passedOver_ = 0;
    std::vector<std::string> sizeChanged_;
    // The record begun last: its name, its file's facts and how it was stored.
    std::string recordName_;
    TFileFacts recordFacts_;
    bool recordUnread_ = false;
    bool recordSizeChanged_ = false;
    // Each record's offset and content hash, for the checksum trailer.
    std::vector<TTrailerEntry> sums_;
    TChecksums checksums_ = TChecksums::None;
    std::string checksumProblem_;
    TContentHasher hasher_;      // of the file being read
    TContentHasher dataHasher_;  // of the packed data being written
    bool dataHashed_ = false;    // whether the record begun last has its data hash
    // Every byte of a file's recorded size once, as read, for the caller's OnFileData.
    std::function<void(std::span<const char> bytes)> contentHook_ = [this](std::span<const char> bytes) {
        if (backupOptions_ && backupOptions_->OnFileData) backupOptions_->OnFileData(bytes);
    };
    std::optional<TDirectoryId> archiveFolder_;  // the folder that holds the archive
    std::string temporaryText_;                  // the archive's hidden file while it is written
    std::string processFile_;
    std::string processArchiveName_;
    std::string failureReason_;
    TArchiveWriter* writer_ = nullptr;
    std::unique_ptr<TLZSHCompressor> compressor_;
    std::unique_ptr<TPackingPipeline> pipeline_;
    std::unique_ptr<TPreviousArchive> previous_;
    std::unique_ptr<TFactsAhead> factsAhead_;  // in a repeat backup
    bool lookingAhead_ = false;                // factsAhead_ has a folder's files
    struct TVolume;
    // The volumes of the Backup in progress, the one being written last.
    std::vector<std::unique_ptr<TVolume>> volumes_;
    TContentHash firstSeal_;  // of the first volume's trailer, once a second one began
    bool writingQueued_ = false;
};
