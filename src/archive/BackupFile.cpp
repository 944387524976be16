/*
 * Writes a directory tree into one archive or a numbered run of volumes, and reads such archives
 * back to restore or verify them. A backup opens a volume under a hidden temporary name, lets the
 * source walk hand it files and skipped entries, writes one record per stored file while
 * collecting offsets and hashes in sums_, ends the volume with a checksum trailer, and finally
 * renames the volumes into place. A file's record is copied from a previous archive, packed
 * through the pipeline's queue, or streamed on the spot. Restore and verify share one extraction
 * loop, verify being the run without a target tree. A false result with an empty failureReason_
 * means the user cancelled.
 */
#include "archive/BackupFile.h"

#include <algorithm>
#include <thread>

#include "archive/ArchiveNames.h"
#include "archive/ChecksumTrailer.h"
#include "archive/DecodeAheadFeed.h"
#include "archive/FactsAhead.h"
#include "archive/FileContentReader.h"
#include "archive/FileStream.h"
#include "archive/PackingPipeline.h"
#include "archive/PreviousArchive.h"
#include "archive/RunVolumes.h"
#include "archive/VolumeNames.h"
#include "codec/LZSHCompressor.h"
#include "platform/PendingFile.h"
#include "platform/Processors.h"
#include "platform/Rename.h"
#include "util/Encoding.h"
#include "util/NumberFormat.h"
#include "util/Throttle.h"

namespace fs = std::filesystem;

namespace {

// The gauge moves at most once per interval, program-wide.
constexpr std::chrono::milliseconds kProgressInterval{50};

// Damaged records are listed by name up to this many in one message.
constexpr std::size_t kListedNames = 10;

// A native relative name as the report shows archive names: Shift-JIS, '\' between parts.
std::string ReportName(const std::string& relative) {
    // The separators are still '/' at this point: "a/b.txt" ends up shown as "a\b.txt".
    std::string text = DisplayName(relative);
    // '/' is never the second byte of a double-byte character.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The share is truncated, so 1 of 3 gives 33. A total of zero counts as finished and gives 100,
// which also keeps the division off zero. The product is formed in double, where a large byte
// count times 100 cannot overflow.
int Percent(int64_t done, int64_t total) {
    return total > 0 ? static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)) : 100;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Why the archive could not be written, with the system's reason where there is one.
std::string NotWritten(const std::error_code& error) {
    std::string text = SjisLiteral("アーカイブを書き込めませんでした。");
    if (!error) return text;
    // The system's message is taken as UTF-8 and converted for the Shift-JIS report; if it cannot
    // be converted, its bytes are used as they are.
    const std::string reason = error.message();
    return text + " (" + Utf8ToSjis(reason).value_or(reason) + ")";
}

std::string NotConvertible(const std::string& path) {
    return Quoted(path) + SjisLiteral(" このパスはファイル名に変換できません。");
}

// A failure text that names a file on the first line and points up at it.
std::string PointedAt(const std::string& name, const std::string& sentence) {
    // OneLine strips this indent and arrow again when the text becomes failureReason_, so the two
    // must agree on the layout.
    return Quoted(name) + SjisLiteral("\n  ↑") + sentence;
}

// A failure box's text on one line: each line without its indent and arrow,
// joined by blanks. A line feed is never the second byte of a character.
std::string OneLine(const std::string& text) {
    static const std::string arrow = SjisLiteral("↑");
    std::string line;
    // A name line followed by "  ↑reason" comes out as the name, one blank and the reason. The end
    // of the text is let in as a start too: after a closing line feed it yields one empty part,
    // which adds nothing.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t stop = std::min(text.find('\n', start), text.size());
        std::string_view part(text.data() + start, stop - start);
        // For a part that is empty or all blanks the search finds nothing and returns npos; the
        // min then removes the whole part instead of running past its end.
        part.remove_prefix(std::min(part.find_first_not_of(' '), part.size()));
        if (part.starts_with(arrow)) part.remove_prefix(arrow.size());
        if (!part.empty()) line += (line.empty() ? "" : " ") + std::string(part);
        start = stop + 1;
    }
    return line;
}

// The failure text of a run that passed over files it could not read.
std::string LostFilesText(const std::vector<std::string>& files) {
    std::string text = SjisLiteral("データが壊れているため、次のファイルを展開できませんでした：");
    // With 13 files the first 10 are named and the closing line gives the other 3 as a number.
    for (std::size_t i = 0; i < std::min(files.size(), kListedNames); ++i) text += "\n  " + files[i];
    if (files.size() > kListedNames)
        text += SjisLiteral("\n  ほか ") + std::to_string(files.size() - kListedNames) + SjisLiteral(" 個");
    return text;
}

// Points `slot` at the options of one call until the call returns or throws.
template <class Options>
class TCallOptions {
public:
    TCallOptions(const Options*& slot, const Options& options) : slot_(slot) { slot_ = &options; }
    ~TCallOptions() { slot_ = nullptr; }
    // Not copyable, because the end of a copy would null the slot while the call it belongs to is
    // still running.
    TCallOptions(const TCallOptions&) = delete;
    TCallOptions& operator=(const TCallOptions&) = delete;

private:
    // A reference to the member pointer itself, which is how the destructor can reset it. The
    // options are held by address and must outlive this object.
    const Options*& slot_;
};

}  // namespace

TBackupFile::TBackupFile(TRunFeedback& feedback)
    : feedback_(feedback), compressor_(std::make_unique<TLZSHCompressor>()) {}

TBackupFile::~TBackupFile() = default;

bool TBackupFile::ProgressDue() {
    // The throttle is static, so all objects of the class share it; that is what makes the
    // interval program-wide.
    static TThrottle throttle(kProgressInterval);
    return throttle.Due();
}

bool TBackupFile::PollCancel() { return feedback_.PumpAndCheckCancel(); }

std::unique_ptr<TByteSink> TBackupFile::MakeArchiveSink(TFileHandle& archive) {
    return std::make_unique<TFileSink>(archive);
}

void TBackupFile::SetProcessFile(std::string path) {
    processFile_ = std::move(path);
    // Serves backup and restore alike: the options pointer that is set tells which of them is
    // running. One of the two must be set, so this may be called only while a TCallOptions is in
    // place.
    const auto& announce = backupOptions_ ? backupOptions_->OnProcessFileChange : restoreOptions_->OnProcessFileChange;
    if (announce) announce(*this);
}

// Runs one whole backup: resets the state of the last run, opens the first volume, walks the
// source, finishes the packing, then closes and publishes the volumes. The returns ahead of the
// first report line only note a reason and show no failure box.
bool TBackupFile::Backup(const std::string& archivePath, const std::string& sourceDirectory,
                         const std::string& includeMasks, const std::string& excludeMasks, int compressType,
                         const TBackupOptions& options) {
    const TCallOptions call(backupOptions_, options);
    failureReason_.clear();
    passedOver_ = 0;
    sizeChanged_.clear();
    sums_.clear();
    temporaryText_.clear();
    if (compressType < 0 || compressType > kHighestMethod)
        return NoteFailure(SjisLiteral("圧縮の種類 ") + std::to_string(compressType) +
                           SjisLiteral(" は指定できません。"));
    auto archiveNative = NativePath(archivePath);
    if (!archiveNative) return NoteFailure(NotConvertible(archivePath));
    auto rootNative = NativePath(sourceDirectory);
    if (!rootNative) return NoteFailure(NotConvertible(sourceDirectory));
    std::error_code error;
    // An absolute path does not depend on the working directory later on, and it has a parent
    // folder for VolumePath even when just a file name was entered.
    archivePath_ = fs::absolute(*archiveNative, error);
    volumes_.clear();
    firstSeal_ = {};
    if (error || !OpenVolume())
        return NoteFailure(Quoted(archivePath) + SjisLiteral(" アーカイブを作成できませんでした。"));
    archiveText_ = SjisPath(archivePath_).value_or(archivePath);
    rootDirectory_ = sourceDirectory;
    rootNative_ = *rootNative;
    includeMasks_ = includeMasks;
    excludeMasks_ = excludeMasks;
    compressType_ = compressType;
    // The folder's identity, not its path, goes to the walk, so the archive's own folder can be
    // recognised inside the source and reported as ArchiveFolder.
    archiveFolder_ = TDirectoryHandle::Open(archivePath_.parent_path()).Id();

    feedback_.SetReport(sourceDirectory + SjisLiteral("\r\n  ディレクトリのバックアップを開始しました。\r\n\r\n") +
                        archiveText_ + SjisLiteral("\r\n  ファイルへ、バックアップします。\r\n\r\n"));
    fileCount_ = 0;
    feedback_.ShowGaugePanel(true);
    excludedFolders_ = 0;
    linksPassedOver_ = 0;
    // StartPacking and FinishPacking bracket the walk. FinishPacking is given the walk's result,
    // and its answer, not the walk's, decides whether the volumes are closed and published.
    StartPacking();
    const TSourceSelection selection{includeMasks_, excludeMasks_, archiveFolder_};
    bool ok = FinishPacking(WalkSource(TDirectoryHandle::Open(rootNative_), selection, *this));
    if (excludedFolders_ > 0)
        feedback_.AppendReport(SjisLiteral("\r\n  除外したフォルダ： ") + std::to_string(excludedFolders_) +
                               SjisLiteral("個"));
    if (linksPassedOver_ > 0)
        feedback_.AppendReport(SjisLiteral("\r\n  たどらなかったリンク： ") + std::to_string(linksPassedOver_) +
                               SjisLiteral("個"));
    if (passedOver_ > 0)
        feedback_.AppendReport(SjisLiteral("\r\n  読み取れずに飛ばしたもの： ") + std::to_string(passedOver_) +
                               SjisLiteral("個"));
    if (!sizeChanged_.empty())
        feedback_.AppendReport(SjisLiteral("\r\n  保存中にサイズが変わったファイル： ") +
                               std::to_string(sizeChanged_.size()) +
                               SjisLiteral("個（開いた時のサイズで記録したため、内容は不完全です）"));
    feedback_.ShowGaugePanel(false);
    if (PollCancel()) {
        // writer_ points into the last volume, so it is set to null before the volumes go. Their
        // hidden files go with them, and nothing of a cancelled run gets its final name.
        writer_ = nullptr;
        volumes_.clear();
        return Cancelled();
    }
    // A failure names the hidden file that failed: the archive's own name may be another run's good archive.
    if (ok) ok = CloseVolume(true);
    writer_ = nullptr;
    if (ok) ok = PublishVolumes();
    // Whatever was not published goes with its hidden file.
    volumes_.clear();
    // The count is reported for a failed run as well; there it tells how many records were
    // finished, not what a published archive holds.
    feedback_.AppendReport(SjisLiteral("\r\n\r\n  バックアップを終了しました。\r\n\r\n  計： ") +
                           std::to_string(fileCount_) +
                           SjisLiteral("個のファイルをバックアップしました。\r\n  実行結果：： ") + Outcome(ok));
    return ok;
}

// One volume being written: the hidden file, a sink on its handle and a writer on that sink.
// Members are destroyed in reverse order, so the writer goes before its sink and the sink before
// the file; keep them in this order.
struct TBackupFile::TVolume {
    TPendingFile File;
    std::unique_ptr<TByteSink> Sink;
    std::unique_ptr<TArchiveWriter> Writer;
};

// Volume numbers start at 1. This gives names for the path the user asked for; PublishVolumes
// builds its own, as it may have settled on another path.
std::filesystem::path TBackupFile::VolumePath(std::size_t number) const {
    return archivePath_.parent_path() / VolumeFileName(archivePath_.filename().native(), static_cast<uint32_t>(number));
}

// Starts the next volume: with two in volumes_ it opens number 3. Members change only after Create
// has succeeded, so after a false result writer_ and sums_ still belong to the volume before.
// Earlier volumes stay in the list until the run is published or dropped.
bool TBackupFile::OpenVolume() {
    auto volume = std::make_unique<TVolume>();
    if (!volume->File.Create(VolumePath(volumes_.size() + 1), PendingTarget::Keep)) return false;
    volume->Sink = MakeArchiveSink(volume->File.Handle());
    volume->Writer = std::make_unique<TArchiveWriter>(*volume->Sink);
    writer_ = volume->Writer.get();
    temporaryText_ = DisplayName(volume->File.TemporaryPath().native());
    volumes_.push_back(std::move(volume));
    // Offsets are counted within a volume, so the list starts afresh with it. FitsVolume also
    // takes an empty list to mean that the volume has no record yet.
    sums_.clear();
    return true;
}

// Ends the current volume with the end byte and the trailer made from sums_. `last` goes into the
// volume's mark. Volume 1 must be closed before any later one, since the others carry its seal.
bool TBackupFile::CloseVolume(bool last) {
    writer_->PutEnd();
    // Beyond the end byte, where the format's readers never look: every file's checksum.
    const auto number = static_cast<uint32_t>(volumes_.size());
    // The seal is derived from the finished trailer, so volume 1 cannot carry its own and gets an
    // empty hash here. Volumes 2, 3 and so on carry the seal of volume 1, which ties them to the
    // same run.
    const TVolumeMark mark{number, last, number == 1 ? TContentHash{} : firstSeal_};
    // A backup that fits one volume gets no mark: number 1 with `last` set gives false. Number 1
    // with more to come, or a number from 2 up, gives true.
    const bool split = number > 1 || !last;
    const std::string trailer = EncodeTrailer(sums_, split ? &mark : nullptr);
    if (number == 1) firstSeal_ = TrailerSeal(trailer);
    writer_->PutBytes(trailer.data(), trailer.size());
    // The puts above are not checked one by one; the flush decides whether the volume counts as
    // written.
    if (!writer_->Flush()) return FailFile(temporaryText_, NotWritten(writer_->Error()));
    return true;
}

// The volume left behind is closed as not the last. Should the next one fail to open, it was not
// added to volumes_, so its number in the message is the size plus one.
bool TBackupFile::NextVolume() {
    if (!CloseVolume(false)) return false;
    if (!OpenVolume())
        return FailFile(DisplayName(VolumePath(volumes_.size() + 1).native()),
                        SjisLiteral("アーカイブの次のボリュームを作成できませんでした。"));
    feedback_.AppendReport(SjisLiteral("\r\n\r\n  アーカイブが上限の大きさに達したため、ボリューム ") +
                           std::to_string(volumes_.size()) + SjisLiteral(" に続けます。\r\n"));
    return true;
}

// Tests the names of all the run's volumes under `first`, not just the first one's. This is a look
// ahead only: a name may still be taken before the rename, which CommitAs reports.
bool TBackupFile::VolumeNamesFree(const fs::path& first) const {
    for (std::size_t number = 1; number <= volumes_.size(); ++number) {
        std::error_code error;
        const fs::path path = first.parent_path() / VolumeFileName(first.filename().native(), number);
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // a taken name.
        if (fs::exists(fs::symlink_status(path, error))) return false;
    }
    return true;
}

// Settles on a path under which every volume name is free, then renames the hidden files.
// OnArchivePathTaken is asked again until it gives such a path or none that can be used. If a
// rename fails partway, the volumes already named are removed again.
bool TBackupFile::PublishVolumes() {
    fs::path target = archivePath_;
    std::string targetText = archiveText_;
    while (!VolumeNamesFree(target)) {
        const std::string next =
            backupOptions_->OnArchivePathTaken ? backupOptions_->OnArchivePathTaken(targetText) : std::string();
        // A missing callback, an empty answer and a name that cannot be converted all end up as no
        // path. The failure then names the last path found taken.
        auto native = next.empty() ? std::nullopt : NativePath(next);
        std::error_code error;
        if (native) target = fs::absolute(*native, error);
        if (!native || error)
            return FailFile(targetText,
                            SjisLiteral("同じ名前のファイルが既にあるため、アーカイブを保存できませんでした。"));
        targetText = next;
    }
    // The first volume last: until it has its name, no list shows the run.
    for (std::size_t number = volumes_.size(); number >= 1; --number) {
        const fs::path path = target.parent_path() / VolumeFileName(target.filename().native(), number);
        TPendingFile& volume = volumes_[number - 1]->File;
        // Named before the commit: a failed one takes its hidden file with it.
        const std::string hidden = DisplayName(volume.TemporaryPath().native());
        switch (volume.CommitAs(path)) {
            case RenameResult::Renamed:
                continue;
            case RenameResult::Failed:
                // In a run of three, a failure at number 2 finds 3 already renamed: 3 is removed
                // here, while 2 and 1 still have their hidden names and go when Backup clears
                // volumes_.
                UnpublishAfter(target, number);
                return FailFile(hidden, NotWritten(volume.Handle().LastError()));
            // The name was free when VolumeNamesFree looked and has been taken since.
            case RenameResult::TargetExists:
                UnpublishAfter(target, number);
                return FailFile(DisplayName(path.native()),
                                SjisLiteral("同じ名前のファイルが既にあるため、アーカイブを保存できませんでした。"));
        }
    }
    if (target != archivePath_)
        feedback_.AppendReport(SjisLiteral("\r\n\r\n  同じ名前のファイルが既にあるため、") + Quoted(targetText) +
                               SjisLiteral(" として保存しました。"));
    if (volumes_.size() > 1)
        feedback_.AppendReport(
            SjisLiteral("\r\n\r\n  ボリューム： ") + std::to_string(volumes_.size()) + SjisLiteral("個（") +
            DisplayName(target.filename().native()) + SjisLiteral(" から ") +
            DisplayName(VolumeFileName(target.filename().native(), static_cast<uint32_t>(volumes_.size()))) +
            SjisLiteral(" まで）"));
    // Set after the last rename, so a failed run keeps the path that was asked for.
    archivePath_ = target;
    return true;
}

// Takes back the volumes above `number`, which are those the descending loop has renamed by then.
// An error in removing one is dropped, as the run fails with the caller's reason either way.
void TBackupFile::UnpublishAfter(const fs::path& first, std::size_t number) {
    // Named a moment ago by this run and under names that were free: a run never leaves a part of itself.
    for (std::size_t later = number + 1; later <= volumes_.size(); ++later) {
        std::error_code error;
        fs::remove(first.parent_path() / VolumeFileName(first.filename().native(), later), error);
    }
}

// The distinction between a full and an incomplete run is in this text alone: Backup returns true
// for both.
std::string TBackupFile::Outcome(bool ok) const {
    if (!ok) return SjisLiteral("異常終了");
    // An archive that lacks a file, or holds one cut or filled up, is no plain success.
    return SjisLiteral(passedOver_ > 0 || !sizeChanged_.empty() ? "不完全終了" : "正常終了");
}

namespace {

// The report's words for an entry the walk leaves out by the user's layout or masks.
const char* LeftOutText(TSkipReason reason) {
    switch (reason) {
        case TSkipReason::NotRegular:
            return "[通常のファイルではないため、保存しません]";
        case TSkipReason::FolderLink:
            return "[フォルダへのリンクのため、たどりません]";
        case TSkipReason::LinkOutside:
            return "[リンク先がバックアップ元の外にあるため、保存しません]";
        case TSkipReason::LinkNowhere:
            return "[リンク先が見つからないため、保存しません]";
        case TSkipReason::LinkNotRegular:
            return "[リンク先が通常のファイルではないため、保存しません]";
        case TSkipReason::ExcludedFolder:
            return "[除外するフォルダのため、たどりません]";
        case TSkipReason::ArchiveFolder:
            return "[アーカイブの格納先のため、たどりません]";
        case TSkipReason::LinkBack:
            return "[上位のフォルダに戻るため、たどりません]";
        // Skip answers these five itself and returns before it asks for a text.
        case TSkipReason::FolderUnreadable:
        case TSkipReason::Unexamined:
        case TSkipReason::NameBackslash:
        case TSkipReason::NameNotShiftJis:
        case TSkipReason::NameTooLong:
            break;
    }
    return "";
}

}  // namespace

// Sorts the entries the walk does not store into three kinds. Those that may cost the user data
// count in passedOver_ and make the run incomplete; names the archive cannot hold go to
// RefuseName, which may end the run; the rest are left out by design and merely reported. The
// result is false only when RefuseName ends the run.
bool TBackupFile::Skip(const std::string& relative, TSkipReason reason) {
    switch (reason) {
        // The unreadable folder may be the source folder itself, whose relative name is empty;
        // ReportedName has a text for that where ReportName has not.
        case TSkipReason::FolderUnreadable:
            return PassOver(ReportedName(relative), SjisLiteral("[読み取れないため、たどりません]"));
        // It may be a folder as well as a file: whatever the masks say, something may be missing.
        case TSkipReason::Unexamined:
            return PassOver(ReportName(relative), SjisLiteral("[調べられないため、保存しません]"));
        case TSkipReason::NameBackslash:
            return RefuseName(relative, SjisLiteral("名前に \\ を含むファイルはアーカイブに記録できません。"));
        case TSkipReason::NameNotShiftJis:
            return RefuseName(relative,
                              SjisLiteral("Shift-JIS で表せない文字を含む名前はアーカイブに記録できません。"));
        case TSkipReason::NameTooLong:
            return RefuseName(relative, SjisLiteral("名前が長すぎるため、アーカイブに記録できません。"));
        // Excluded folders and links are counted for the summary lines at the end of Backup; the
        // reasons after them appear in the report without a count.
        case TSkipReason::ExcludedFolder:
            ++excludedFolders_;
            break;
        case TSkipReason::FolderLink:
        case TSkipReason::LinkOutside:
        case TSkipReason::LinkNowhere:
        case TSkipReason::LinkNotRegular:
            ++linksPassedOver_;
            break;
        case TSkipReason::NotRegular:
        case TSkipReason::ArchiveFolder:
        case TSkipReason::LinkBack:
            break;
    }
    ReportSkipped(relative, SjisLiteral(LeftOutText(reason)));
    return true;
}

// Lets a helper gather the facts of one folder's files before CopyUnchanged asks for them. With no
// helper, or with 15 names or fewer, nothing is started and CopyUnchanged asks the folder
// directly.
void TBackupFile::FilesAhead(const TDirectoryHandle& folder, std::vector<std::string> names) {
    // Fewer files are looked at sooner than the helper wakes.
    constexpr std::size_t kFewestFiles = 16;
    if (!factsAhead_ || names.size() < kFewestFiles) return;
    factsAhead_->Start(folder, std::move(names));
    // Remembered so that FilesDone stops only a look ahead that was started.
    lookingAhead_ = true;
}

void TBackupFile::FilesDone() {
    // The look ahead uses the folder, so it ends before the folder may go.
    if (lookingAhead_) factsAhead_->Stop();
    lookingAhead_ = false;
}

// Sets processArchiveName_ and processFile_ before StoreFile, whose messages, questions and
// refusals take the file's name from them.
bool TBackupFile::Store(const std::string& relative, const std::string& archiveName, const TDirectoryHandle& folder,
                        const std::string& name) {
    processArchiveName_ = archiveName;
    SetProcessFile(DisplayName(SourcePath(relative)));
    return StoreFile(archiveName, folder, name);
}

std::string TBackupFile::SourcePath(const std::string& relative) const {
    // As the source folder joined with the name by a path would be, without building one per file.
    const std::string& root = rootNative_.native();
    // Root "/data" with "a/b" gives "/data/a/b"; root "/" gives "/a/b", without a second slash.
    return root.ends_with('/') ? root + relative : root + "/" + relative;
}

// A name the archive cannot hold falls under the same policy as an unreadable file: passed over
// and counted, or the end of the run.
bool TBackupFile::RefuseName(const std::string& relative, const std::string& reason) {
    if (backupOptions_->Unreadable.SkipUnreadable) return PassOver(ReportName(relative), "[" + reason + "]");
    return FailFile(DisplayName(SourcePath(relative)), reason);
}

// Stores one file by the first route open to it: an unchanged record copied over, the queue for
// small files, or streaming. True also covers a file that was passed over; false ends the run
// through a failure or a cancel.
bool TBackupFile::StoreFile(const std::string& archiveName, const TDirectoryHandle& folder, const std::string& name) {
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return false;
    // No value means that nothing was written and the file has to be read; a value is the file's
    // final result, good or bad.
    if (std::optional<bool> copied = CopyUnchanged(archiveName, folder, name)) return *copied;
    TFileFacts facts;
    TFileHandle source;
    if (!OpenWithRetries(folder, name, archiveName, source, facts)) return false;
    // Opened neither way yet still true: the policy passed the file over and it has been reported,
    // so the run goes on.
    if (!source.IsOpen()) return true;
    if (TooLarge(archiveName, facts.Size)) return RefuseTooLarge();

    // The narrowing depends on TooLarge having turned away sizes beyond the format's limit just
    // before.
    auto recorded = static_cast<int32_t>(facts.Size);
    if (pipeline_ && recorded <= TPackingPipeline::kQueuedFileBytes) {
        if (!QueueFile(archiveName, facts, source)) return false;
        return WriteQueued(false);
    }
    // A streamed file writes straight to writer_, so the files queued ahead of it are written out
    // first; otherwise it would overtake them in the archive and in the report.
    if (!WriteQueued(true)) return false;
    // Streamed, its data is never longer than the file: that is the room it takes.
    if (!MakeRoom(archiveName, facts.Size)) return false;
    // Comes after MakeRoom, which may have switched volumes: the offset noted here has to be one
    // in the volume that receives the record.
    BeginRecord(archiveName, facts);
    TFileContentReader content(source, recorded, hasher_, contentHook_);
    if (!WriteContent(archiveName, content, recorded)) return false;
    source.Close();
    // The hasher is fed while the content is read, so the digest is taken after the last read.
    SetContentHash(hasher_.Digest());
    return FinishRecord();
}

// Takes over the packed record of an unchanged file without reading the source. It needs a
// previous archive, a KnownFile answer for the name and present facts, a record at the known
// place, an equal content hash and data that still proves intact. Each miss returns no value
// before anything is written, so StoreFile can go on to read the file.
std::optional<bool> TBackupFile::CopyUnchanged(const std::string& archiveName, const TDirectoryHandle& folder,
                                               const std::string& name) {
    if (!previous_ || !backupOptions_->KnownFile) return std::nullopt;
    std::optional<TFileFacts> facts;
    // Without a helper, or without its answer for this name, the folder is asked here and now.
    if (auto ahead = factsAhead_ ? factsAhead_->Take(folder, name) : std::nullopt)
        facts = std::move(*ahead);
    else
        facts = folder.FileFacts(name);
    if (!facts || TooLarge(archiveName, facts->Size)) return std::nullopt;
    const std::optional<TKnownFile> known = backupOptions_->KnownFile(archiveName, *facts);
    if (!known) return std::nullopt;
    const auto size = static_cast<int32_t>(facts->Size);
    // The record the file went to, still with the content the file had then.
    const std::optional<TPreviousRecord> record =
        previous_->RecordAt(known->Volume, known->Offset, archiveName, size, compressType_);
    if (!record || record->Checksums->Hash != known->Hash) return std::nullopt;
    // A record damaged since it was written is not passed on: the file is read and packed again.
    if (!previous_->DataProven(*record)) return std::nullopt;
    feedback_.SetGaugeColor(GaugeColor::Navy);
    // Behind the files still being packed, as a read file would be.
    if (pipeline_) return QueueUnread(archiveName, *facts, *record, known->Hash);
    // The packed bytes are copied, so their length is the room needed: a 10 MB file packed to 3 MB
    // asks for 3 MB, where streaming would ask for the full 10.
    if (!MakeRoom(archiveName, record->DataLength)) return false;
    BeginRecord(archiveName, *facts);
    if (!WriteUnreadRecord(*record, size)) return false;
    // The source was not read, so its hash comes from KnownFile; it was compared with the record's
    // above.
    SetContentHash(known->Hash);
    return FinishRecord();
}

bool TBackupFile::WriteUnreadRecord(const TPreviousRecord& record, int32_t size) {
    // BeginRecord resets this flag, so it must be set after it. FinishRecord passes it on to
    // OnFileStored.
    recordUnread_ = true;
    // With the head written there is no way back to packing the file itself, so a failure while
    // copying the data ends the run instead of falling back.
    writer_->PutContentHead(record.Method, record.DataLength);
    // The data hash is the one the record was proven by.
    if (!previous_->ForEachDataPiece(
            record, [this](std::span<const char> piece) { writer_->PutBytes(piece.data(), piece.size()); }))
        return FailFile(processFile_, SjisLiteral("以前のアーカイブを読み戻せませんでした。"));
    EndData(record.Checksums->Data, record.Method, record.DataLength, size);
    return true;
}

// Tells whether a record with this much data can be added and the volume still be closed within
// its limit.
bool TBackupFile::FitsVolume(const std::string& archiveName, int64_t dataLength) const {
    // What has to follow the record: the end byte, the trailer's fixed part, the volume mark and
    // an entry for each record, the new one included. With 4 records written, 5 entries are
    // counted. The mark is counted even if the run ends as one volume, which cannot be known yet.
    const int64_t closing =
        1 + kTrailerFixedLength + kVolumeMarkLength + kTrailerEntryLength * static_cast<int64_t>(sums_.size() + 1);
    const int64_t end =
        writer_->Position() + kRecordOverhead + static_cast<int64_t>(archiveName.size()) + dataLength + closing;
    // A record larger than a volume may be fills a volume of its own.
    return end <= (sums_.empty() ? kFormatLimit : std::min(backupOptions_->VolumeLimit, kFormatLimit));
}

// The fresh volume is not measured again. There the limit is the format's own, and a file that
// cannot keep within it must have been refused through TooLarge before this is called.
bool TBackupFile::MakeRoom(const std::string& archiveName, int64_t dataLength) {
    return FitsVolume(archiveName, dataLength) || NextVolume();
}

// The sum of FitsVolume for a volume that holds nothing but this record, with the file's own size
// as its data length. A file must therefore fit unpacked; how well it might compress plays no
// part.
bool TBackupFile::TooLarge(const std::string& archiveName, int64_t size) {
    const int64_t alone = kRecordOverhead + static_cast<int64_t>(archiveName.size()) + size + 1 + kTrailerFixedLength +
                          kVolumeMarkLength + kTrailerEntryLength;
    return alone > kFormatLimit;
}

// Has a policy switch of its own, SkipTooLarge, apart from the one for unreadable files. The names
// come from the members Store set for this file.
bool TBackupFile::RefuseTooLarge() {
    const std::string reason = SjisLiteral("2GB 以上のファイルはアーカイブに記録できません。");
    if (backupOptions_->Unreadable.SkipTooLarge) return PassOver(processArchiveName_, "[" + reason + "]");
    return FailFile(processFile_, reason);
}

// Completes the entry BeginRecord appended last. Without a separate hash for the data as written,
// the content hash serves for both; once dataHashed_ is set, Data is left as it is.
void TBackupFile::SetContentHash(const TContentHash& hash) {
    sums_.back().Hash = hash;
    if (!dataHashed_) sums_.back().Data = hash;
}

// The last step of every record. Write errors gather in the writer and are checked here, before
// the file is counted and announced.
bool TBackupFile::FinishRecord() {
    feedback_.SetGaugeProgress(100);
    if (PollCancel()) return false;
    if (writer_->Failed()) return FailFile(temporaryText_, NotWritten(writer_->Error()));
    ++fileCount_;
    // Volume and offset are the pair by which a later run's KnownFile can lead CopyUnchanged to
    // this record. The callback runs before the volume is closed and renamed, so what it is told
    // holds for a published archive only if Backup then returns true.
    if (backupOptions_->OnFileStored)
        backupOptions_->OnFileStored({recordName_, recordFacts_, sums_.back().Offset,
                                      static_cast<uint32_t>(volumes_.size()), sums_.back().Hash, recordUnread_,
                                      recordSizeChanged_});
    return true;
}

// Result and handle together tell three outcomes: true with the file open, true with it closed
// when it was passed over, and false when the run is to end.
bool TBackupFile::OpenWithRetries(const TDirectoryHandle& folder, const std::string& name,
                                  const std::string& archiveName, TFileHandle& file, TFileFacts& facts) {
    const TUnreadablePolicy& policy = backupOptions_->Unreadable;
    for (;;) {
        // A setting of zero or less still gives one try. Pause and cancel check follow each failed
        // try, the last one included.
        for (int attempt = 0; attempt < std::max(policy.RetryAttempts, 1); ++attempt) {
            file = folder.OpenFile(name, facts);
            if (file.IsOpen()) return true;
            std::this_thread::sleep_for(policy.RetryPause);
            if (PollCancel()) return false;
        }
        if (policy.SkipUnreadable) return PassOver(archiveName, SjisLiteral("[開けないため、保存しません]"));
        static const std::string notOpened = SjisLiteral(" を開けませんでした。");
        // A yes starts a whole new round of tries. A no ends the run through NoteFailure, so no
        // failure box follows a question that already named the file.
        std::string question = Quoted(processFile_) + notOpened + SjisLiteral("\n再試行しますか？");
        if (!feedback_.AskYesNo(feedback_.ApplicationTitle(), question))
            return NoteFailure(Quoted(processFile_) + notOpened);
    }
}

// Tries to compress unless the type is 0, and falls back to storing when the compressed form is
// not to be used. Stopped means a failure or cancel that needs no further handling here.
bool TBackupFile::WriteContent(const std::string& archiveName, TFileContentReader& content, int32_t size) {
    if (compressType_ != 0) {
        switch (WriteCompressedContent(archiveName, content, size)) {
            case CompressOutcome::Written:
                return true;
            case CompressOutcome::Stopped:
                return false;
            case CompressOutcome::StoreInstead:
                break;
        }
        // The compression attempt has read from the content, so it must start over before the file
        // is stored.
        if (!content.Rewind())
            return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
    }
    if (!WriteStoredContent(content, size)) return false;
    // Whether the size changed is known only once the file has been read through.
    ReportSizeChange(content.SizeChanged());
    return true;
}

bool TBackupFile::WriteStoredContent(LZSHReader& content, int32_t size) {
    feedback_.SetGaugeColor(GaugeColor::Blue);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return false;
    // Stored data is as long as the recorded size, so its length can go into the head before a
    // byte is read. The loop must then deliver exactly that many bytes.
    writer_->PutContentHead(kStoredMethod, size);
    int64_t done = 0;
    while (done < size) {
        // The file is read straight into the writer's own buffer; Commit takes over only the bytes
        // that arrived, and the next turn asks for what is left.
        std::span<char> room = writer_->Reserve(static_cast<std::size_t>(size - done));
        std::ptrdiff_t got = content.Read(reinterpret_cast<uint8_t*>(room.data()), room.size());
        if (got < 0) return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
        writer_->Commit(static_cast<std::size_t>(got));
        done += got;
        if (ProgressCancelled(done, size)) return false;
    }
    feedback_.SetGaugeProgress(100);
    if (PollCancel()) return false;
    ReportStored(size);
    return true;
}

void TBackupFile::ReportStored(int32_t size) {
    static const std::string stored = SjisLiteral(")  [無圧縮]");
    feedback_.AppendReport("\t(" + FormatThousands(size, 3) + stored);
}

// The position is noted before the head is written, as it is the offset under which a restore
// looks up the checksum. Both hashes stay empty until the data is through. The record members keep
// what FinishRecord later announces.
void TBackupFile::BeginRecord(const std::string& archiveName, const TFileFacts& facts) {
    sums_.push_back({writer_->Position(), {}, {}});
    dataHashed_ = false;
    writer_->PutRecordHead(archiveName, static_cast<int32_t>(facts.Size), facts.Times);
    feedback_.AppendReport("\r\n" + archiveName + " ");
    recordName_ = archiveName;
    recordFacts_ = facts;
    recordUnread_ = false;
    recordSizeChanged_ = false;
}

// Marks the record for OnFileStored and lists its name, and a list that is not empty makes Outcome
// call the run incomplete.
void TBackupFile::ReportSizeChange(bool changed) {
    if (!changed) return;
    recordSizeChanged_ = true;
    feedback_.AppendReport(SjisLiteral("  ※保存中にサイズが変わったため、開いた時のサイズで保存しました"));
    sizeChanged_.push_back(recordName_);
}

// Between intervals this answers false without asking, so a cancel may be noticed some 50 ms late,
// or at the next call after that.
bool TBackupFile::ProgressCancelled(int64_t done, int64_t total) {
    if (!ProgressDue()) return false;
    feedback_.SetGaugeProgress(Percent(done, total));
    return PollCancel();
}

bool TBackupFile::FailFile(const std::string& name, const std::string& reason) {
    // The files before this one are written first, as they would have been
    // without the queue; one of them may end the run instead.
    if (!WriteQueued(true)) return false;
    // The report gets name and reason on one line, the box gets them on two; Fail joins the two
    // again for failureReason_.
    feedback_.AppendReport("\r\n" + Quoted(name) + " " + reason);
    return Fail(feedback_.ApplicationTitle(), Quoted(name) + "\n" + reason);
}

// Shows a box and keeps the same text as the reason; NoteFailure alone keeps the reason without a
// box.
bool TBackupFile::Fail(const std::string& caption, const std::string& text) {
    feedback_.ShowFailure(caption, text);
    return NoteFailure(OneLine(text));
}

// Returns false so that callers can end with it in one statement. A later reason replaces an
// earlier one.
bool TBackupFile::NoteFailure(const std::string& reason) {
    failureReason_ = reason;
    return false;
}

// An empty reason beside a false result is the sign of a cancel; ForEachVolume depends on it to
// read no further volume.
bool TBackupFile::Cancelled() {
    failureReason_.clear();
    return false;
}

void TBackupFile::ReportSkipped(const std::string& relative, const std::string& reason) {
    ReportInOrder("\r\n" + ReportName(relative) + " " + reason);
}

// While files wait in the pipeline their own report lines are still to come, so the line is queued
// behind them to keep the order of the walk. With nothing waiting it goes straight to the report.
void TBackupFile::ReportInOrder(std::string line) {
    if (pipeline_ && !pipeline_->Empty())
        pipeline_->SubmitNote(std::move(line));
    else
        feedback_.AppendReport(line);
}

// An empty relative name stands for the source folder itself, shown as the user entered it.
std::string TBackupFile::ReportedName(const std::string& relative) const {
    return relative.empty() ? rootDirectory_ : ReportName(relative);
}

// Returns true so that the backup goes on; the count is what makes Outcome report an incomplete
// run.
bool TBackupFile::PassOver(const std::string& shownName, const std::string& reason) {
    ReportInOrder("\r\n" + shownName + " " + reason);
    ++passedOver_;
    return true;
}

bool TBackupFile::Restore(const std::string& archivePath, const std::string& targetDirectory,
                          const TRestoreOptions& options) {
    return ForEachVolume(archivePath, SjisLiteral("リストア失敗"),
                         [&](TByteSource& archive) { return Restore(archive, targetDirectory, options); });
}

// Restores a single volume. It clears failureReason_ at the start, which is why ForEachVolume
// keeps the first reason of a run itself.
bool TBackupFile::Restore(TByteSource& archive, const std::string& targetDirectory, const TRestoreOptions& options) {
    failureReason_.clear();
    auto target = NativePath(targetDirectory);
    if (!target) return NoteFailure(NotConvertible(targetDirectory));
    rootDirectory_ = targetDirectory;
    rootNative_ = *target;
    TTargetTree tree(*target);
    return ReadArchive(archive, &tree, options, SjisLiteral("リストア失敗"));
}

bool TBackupFile::Verify(const std::string& archivePath, const TRestoreOptions& options) {
    return ForEachVolume(archivePath, SjisLiteral("検証失敗"),
                         [&](TByteSource& archive) { return Verify(archive, options); });
}

// Applies `read` to each readable volume of the run and merges the results. A missing, foreign or
// failing volume does not stop the others; a cancel does. At the end checksums_, checksumProblem_
// and failureReason_ describe the run as a whole, not the volume read last.
bool TBackupFile::ForEachVolume(const std::string& archivePath, const std::string& failureCaption,
                                const std::function<bool(TByteSource&)>& read) {
    // The first volume names the run, and says why it cannot be read.
    if (!OpenArchive(archivePath)) return false;
    // OpenArchive above serves as a test and to set archivePath_ for this search; what it opened
    // is closed again, and the loop opens each volume anew.
    const TRunVolumes run = FindRunVolumes(archivePath_);
    bool ok = true;
    std::string firstReason;
    std::vector<std::string> missing;
    // Of a run of several, the checksums are only as good as its worst volume's.
    TChecksums worst = TChecksums::Matched;
    std::string worstProblem;
    // Damaged outranks None, and None outranks Matched. Only a higher rank replaces the worst so
    // far: Matched, Damaged, Damaged keeps the text of the second volume.
    const auto rank = [](TChecksums checksums) {
        return checksums == TChecksums::Damaged ? 2 : checksums == TChecksums::None ? 1 : 0;
    };
    for (const TRunVolume& volume : run.Volumes) {
        const std::string shown = DisplayName(volume.Path.native());
        if (volume.What == TRunVolume::State::Missing) {
            missing.push_back(shown + SjisLiteral("（ありません）"));
            continue;
        }
        if (volume.What == TRunVolume::State::Foreign) {
            missing.push_back(shown + SjisLiteral("（このバックアップのボリュームと確かめられません）"));
            continue;
        }
        std::unique_ptr<TByteSource> archive = OpenArchiveFile(volume.Path);
        if (!archive) {
            missing.push_back(shown + SjisLiteral("（開けませんでした）"));
            continue;
        }
        archivePath_ = volume.Path;
        const bool done = read(*archive);
        if (rank(checksums_) > rank(worst)) {
            worst = checksums_;
            worstProblem = run.Volumes.size() > 1 && !checksumProblem_.empty()
                               ? shown + SjisLiteral("： ") + checksumProblem_
                               : checksumProblem_;
        }
        if (done) continue;
        // Cancelled: no reason, and nothing more is read.
        if (failureReason_.empty()) return false;
        ok = false;
        // Of a run of several, the reason says which volume it is about.
        if (firstReason.empty())
            firstReason = run.Volumes.size() > 1 ? shown + SjisLiteral("： ") + failureReason_ : failureReason_;
    }
    if (!missing.empty()) {
        std::string text = SjisLiteral("次のボリュームを読めないため、その中のファイルは処理していません。");
        for (const std::string& line : missing) text += "\n" + line;
        // Fail overwrites failureReason_, so a reason from a volume that was read is held in
        // firstReason and wins over this one.
        ok = Fail(failureCaption, text);
        if (firstReason.empty()) firstReason = failureReason_;
    }
    checksums_ = worst;
    checksumProblem_ = worstProblem;
    failureReason_ = ok ? std::string() : firstReason;
    return ok;
}

// Without a target the records are decoded and hashed but no file is created. The empty root makes
// processFile_ the bare archive name in messages.
bool TBackupFile::Verify(TByteSource& archive, const TRestoreOptions& options) {
    failureReason_.clear();
    rootDirectory_.clear();
    rootNative_.clear();
    return ReadArchive(archive, nullptr, options, SjisLiteral("検証失敗"));
}

// Returns null after noting the reason. For a name that converts, archivePath_ is set whether or
// not the opening succeeds.
std::unique_ptr<TByteSource> TBackupFile::OpenArchive(const std::string& archivePath) {
    auto native = NativePath(archivePath);
    if (!native) {
        NoteFailure(NotConvertible(archivePath));
        return nullptr;
    }
    std::error_code error;
    archivePath_ = fs::absolute(*native, error);
    auto archive = error ? nullptr : OpenArchiveFile(archivePath_);
    if (!archive) NoteFailure(Quoted(archivePath) + SjisLiteral(" アーカイブを開けませんでした。"));
    return archive;
}

// Past three cores the threads that expand small records mostly wait for
// one another and the queue: a restore of 25,000 files took 1.5-1.8 s on
// two or three cores and 2.4 s on fifteen.
constexpr int kMostDecodeCores = 3;

// Reads one volume for a restore or a verify and leaves the state of its checksums in checksums_
// and checksumProblem_. Null `target` means verify.
bool TBackupFile::ReadArchive(TByteSource& archive, TTargetTree* target, const TRestoreOptions& options,
                              const std::string& failureCaption) {
    const TCallOptions call(restoreOptions_, options);
    TArchiveReader reader;
    if (!reader.Open(archive)) return NoteFailure(SjisLiteral("アーカイブを読み取れませんでした。"));
    // A verify decodes ahead as a restore does: other cores expand the
    // records while the caller hashes the ones before.
    std::unique_ptr<TRecordFeed> feed;
    // A positive Cores is taken as given; otherwise the processors are counted and capped at
    // three: 8 give 3, and 2 give 2.
    if (options.DecodeAhead)
        feed = std::make_unique<TDecodeAheadFeed>(
            reader, options.Choice, options.Cores > 0 ? options.Cores : std::min(UsableProcessors(), kMostDecodeCores));
    else
        feed = std::make_unique<TArchiveFeed>(reader, options.Choice);
    // Read once here, before a second thread reads the records; not changed after.
    const TTrailer& trailer = reader.Trailer();
    feedback_.ShowGaugePanel(true);
    // Only a valid trailer is handed on. Without one the files are still extracted, but no hash is
    // compared, and checksums_ will not say Matched.
    bool ok = ExtractAll(*feed, target, failureCaption, trailer.Status == TrailerStatus::Valid ? &trailer : nullptr);
    feed.reset();  // a second thread stops here, whatever it had read ahead
    feedback_.ShowGaugePanel(false);
    checksums_ = trailer.Status == TrailerStatus::Valid ? TChecksums::Matched : TChecksums::None;
    checksumProblem_ = trailer.Problem;
    // Asked after the feed and its thread are gone. A problem from here or from the trailer turns
    // None as well as Matched into Damaged below.
    if (reader.DamagedTrailerAtEnd()) checksumProblem_ = SjisLiteral("チェックサムの長さが不正です");
    if (!checksumProblem_.empty()) checksums_ = TChecksums::Damaged;
    // A cancel outweighs the result, and Cancelled clears whatever reason was noted.
    if (PollCancel()) return Cancelled();
    return ok;
}

// Takes items from the feed until the end, a failure or a cancel. Harm to one file's data puts it
// in lostFiles and the loop goes on; damage that stops the feed, a bad name or a failed write ends
// the run at once. Files committed before that stay.
bool TBackupFile::ExtractAll(TRecordFeed& feed, TTargetTree* target, const std::string& failureCaption,
                             const TTrailer* sums) {
    static const std::string badName =
        SjisLiteral("このファイル名は復元先の外を指すか不正なため、処理を中止しました。");
    static const std::string taken = SjisLiteral("この名前は既に使われているため、作成しませんでした。");
    const std::optional<TRenamedRecord>& renamed = restoreOptions_->Renamed;
    std::optional<TNameParts> renamedParts;
    // The replacement name goes through the splitting for archive names before the first record is
    // read, so a bad one stops the run with nothing written.
    if (renamed && !(renamedParts = SplitArchiveName(renamed->As)))
        return Fail(failureCaption, PointedAt(renamed->As, badName));
    // Files whose data could not be read, each with why; the others are restored.
    std::vector<std::string> lostFiles;
    for (;;) {
        TFeedItem item;
        feed.Next(item);
        const TArchiveRecord& record = item.Record;
        switch (item.Status) {
            case FeedStatus::End:
                // With lost files the run counts as failed, although the others have been
                // restored.
                return lostFiles.empty() || Fail(failureCaption, LostFilesText(lostFiles));
            case FeedStatus::Damaged:
                return Fail(failureCaption, item.Problem);
            case FeedStatus::BadName:
                return Fail(failureCaption, PointedAt(record.Name, badName));
            case FeedStatus::Lost:
                lostFiles.push_back(record.Name + SjisLiteral("（") + item.Problem + SjisLiteral("）"));
                continue;
            case FeedStatus::File:
                break;
        }
        const bool writtenAs = renamed && record.Name == renamed->Name;
        const TNameParts& parts = writtenAs ? *renamedParts : item.Parts;
        std::string relative;
        // Joined for messages only: the parts "a" and "b.txt" under "/out" give "/out/a/b.txt".
        // The file is created from the native parts.
        for (const std::string& part : parts.Sjis) relative += (relative.empty() ? "" : "/") + part;
        bool separated = rootDirectory_.empty() || rootDirectory_.back() == '/';
        SetProcessFile(rootDirectory_ + (separated ? "" : "/") + relative);
        TTargetFile output;
        if (target) {
            // Under its own name a record replaces the file in its place; under the replacement
            // name an existing file is kept and the run ends with the name reported as taken.
            output = target->CreateFile(parts.Native, writtenAs ? TTakenName::Keep : TTakenName::Replace);
            if (output.NameTaken()) return Fail(failureCaption, PointedAt(processFile_, taken));
            if (!output.IsOpen())
                return Fail(failureCaption,
                            PointedAt(processFile_, SjisLiteral("このファイルの作成に失敗しました。")) +
                                SjisLiteral("\n\n復元先のファイルが読み取り専用であるか、ディレクトリが存在しないもの"
                                            "と思われます。"));
        }
        TContentHasher hasher;
        ContentResult result = ReadContent(feed, record, target ? &output.Handle() : nullptr, hasher);
        // A file whose content is not what was stored never takes its place.
        if (result == ContentResult::Ok && sums && !ProvenBy(*sums, record, hasher)) {
            lostFiles.push_back(record.Name + SjisLiteral("（内容がチェックサムと一致しません）"));
            continue;
        }
        // Only a whole file takes its place, with its times; a part of one is
        // dropped, and whatever the place held stays.
        if (target && result == ContentResult::Ok) {
            // Set before the commit, so the file already has its times when it appears under its
            // name.
            output.Handle().SetTimes(record.Times);
            if (!output.Commit()) {
                // Taken while the file was written: what took it stays.
                if (output.NameTaken()) return Fail(failureCaption, PointedAt(processFile_, taken));
                result = ContentResult::WriteFailed;
            }
        }
        switch (result) {
            case ContentResult::Ok:
                break;
            case ContentResult::CorruptStream:
                lostFiles.push_back(record.Name + SjisLiteral("（圧縮データが壊れています）"));
                break;
            // No reason is noted; ReadArchive checks for the cancel itself.
            case ContentResult::Cancelled:
                return false;
            case ContentResult::Damaged:
                return Fail(failureCaption, feed.Damage());
            case ContentResult::WriteFailed:
                return Fail(failureCaption,
                            PointedAt(processFile_, SjisLiteral("このファイルへの書き込みに失敗しました。")));
        }
    }
}

// Writes to the output on the caller's thread, moving the gauge and polling as the feed asks.
class TBackupFile::TOutputSink : public TContentSink {
public:
    TOutputSink(TBackupFile& file, TFileHandle* output, TContentHasher& hasher)
        : file_(file), output_(output), hasher_(hasher) {}
    // The hash takes in the decoded bytes whether or not there is an output, which is how a verify
    // checks content without writing it.
    bool Write(std::span<const char> bytes) override {
        hasher_.Update(bytes);
        return !output_ || output_->WriteAll(bytes.data(), bytes.size());
    }
    bool Cancelled(int64_t done, int64_t total) override { return file_.ProgressCancelled(done, total); }

private:
    TBackupFile& file_;
    TFileHandle* output_;
    TContentHasher& hasher_;
};

// A record without a trailer entry at its offset is not proven either, and its file is lost like
// one with a different hash.
bool TBackupFile::ProvenBy(const TTrailer& sums, const TArchiveRecord& record, const TContentHasher& hasher) {
    const TTrailerEntry* entry = sums.Find(record.Offset);
    return entry && entry->Hash == hasher.Digest();
}

// Decodes the current record into `output`, or nowhere when it is null, and leaves the content's
// hash in `hasher` for ProvenBy.
ContentResult TBackupFile::ReadContent(TRecordFeed& feed, const TArchiveRecord& record, TFileHandle* output,
                                       TContentHasher& hasher) {
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return ContentResult::Cancelled;
    if (record.Method == kStoredMethod) {
        feedback_.SetGaugeColor(GaugeColor::Red);
        feedback_.SetGaugeProgress(0);
        if (PollCancel()) return ContentResult::Cancelled;
    } else {
        feedback_.SetGaugeColor(GaugeColor::Maroon);
    }
    TOutputSink sink(*this, output, hasher);
    // Content is given no record: it delivers the data of the item the feed's Next returned last.
    ContentResult result = feed.Content(sink);
    if (result != ContentResult::Ok) return result;
    feedback_.SetGaugeProgress(100);
    // A cancel at this last check makes even a fully decoded file Cancelled, and ExtractAll then
    // does not commit it.
    return PollCancel() ? ContentResult::Cancelled : ContentResult::Ok;
}
