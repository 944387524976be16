#include "run/BackupRun.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "archive/BackupFile.h"
#include "archive/RunVolumes.h"
#include "platform/PendingFile.h"
#include "run/ArchiveList.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/MatchMask.h"
#include "util/Sjis.h"

namespace {

constexpr char kSeparator = '/';

// An archive whose name is taken goes under the next free second's name, up to a minute on.
constexpr int kLaterSeconds = 60;
constexpr std::chrono::milliseconds kLockPoll{100};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string LeafName(const std::string& path) {
    const std::size_t separator = FindLastSjisOf(path, std::string(1, kSeparator));
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ArchiveLeafName(const std::string& archiveName) {
    const std::size_t separator = FindLastSjisOf(archiveName, "\\");
    return separator == std::string::npos ? archiveName : archiveName.substr(separator + 1);
}

bool IsRunDirectory(const std::string& text) {
    // The root has no last component to check, and is always there.
    if (text == std::string(1, kSeparator)) return true;
    if (text.size() > 1 && text.back() == kSeparator && text[text.size() - 2] != kSeparator)
        return IsExistingDirectory(text.substr(0, text.size() - 1));
    return IsExistingDirectory(text);
}

TBackupRun::TBackupRun(TBackupFile& file, TRunHost& host) : file_(file), host_(host) {}

std::optional<TBackupInputProblem> BackupInputProblem(const TBackupRequest& request) {
    if (request.Source.empty() || request.Dest.empty() || request.AgeLimit.Text.empty())
        return TBackupInputProblem::Unfilled;
    if (!IsRunDirectory(request.Source)) return TBackupInputProblem::NoSource;
    if (!IsRunDirectory(request.Dest)) return TBackupInputProblem::NoDest;
    return std::nullopt;
}

std::string BackupInputMessage(TBackupInputProblem problem) {
    switch (problem) {
        case TBackupInputProblem::Unfilled:
            return SjisLiteral("項目を適切に入力してください。");
        case TBackupInputProblem::NoSource:
            return SjisLiteral("バックアップ元ディレクトリが存在しません！！");
        case TBackupInputProblem::NoDest:
            return SjisLiteral("バックアップ先格納親ディレクトリが存在しません！！");
    }
    return {};
}

void TBackupRun::CountFileData(const char* data, std::size_t size) {
    counts_.Bytes += static_cast<int64_t>(size);
    if (!countLines_) return;
    const auto lines = std::count(data, data + size, '\n');
    counts_.Lines += lines;
    countedLines_[processName_] += lines;
}

void TBackupRun::OpenIndexes(const std::string& setFolder, const std::string& previous, bool trusted) {
    knownIndex_.reset();
    newIndex_.reset();
    walkCursor_ = storedCursor_ = {};
    std::error_code error;
    const auto native = NativePath(setFolder);
    const std::filesystem::path real = native ? std::filesystem::canonical(*native, error) : std::filesystem::path();
    if (!native || error) return;
    indexPath_ = FileIndexPath(IndexFolder, real.native());
    newIndex_.emplace();
    newIndex_->SetFolder = real.native();
    newIndex_->StartedNs = static_cast<int64_t>(Clock()) * 1'000'000'000;
    if (!trusted || previous.empty()) return;
    knownIndex_ = LoadFileIndex(indexPath_, real.native());
    if (knownIndex_ && knownIndex_->Archive != previous) knownIndex_.reset();
    if (knownIndex_) newIndex_->Files.reserve(knownIndex_->Files.size());
}

std::optional<TKnownFile> TBackupRun::KnownFile(const std::string& archiveName, const TFileFacts& facts) {
    const TIndexEntry* entry = knownIndex_ ? knownIndex_->Unchanged(archiveName, facts, walkCursor_) : nullptr;
    // Lines the index did not count are counted by reading the file.
    if (!entry || (countLines_ && !entry->Lines)) return std::nullopt;
    return TKnownFile{{entry->Volume, entry->RecordOffset}, entry->Hash};
}

void TBackupRun::IndexStoredFile(const TStoredFile& file) {
    std::optional<int64_t> lines;
    if (file.Unread) {
        const TIndexEntry* entry = knownIndex_->Find(file.Name, storedCursor_);
        lines = entry ? entry->Lines : std::nullopt;
        ++counts_.Unread;
        counts_.Bytes += file.Facts.Size;
    }
    // Whether its lines count was decided when the walk met it, which may be
    // files before: a copied record is written behind those still packed.
    if (auto counted = countedLines_.find(file.Name); counted != countedLines_.end()) {
        if (file.Unread)
            counts_.Lines += lines.value_or(0);
        else
            lines = counted->second;
        countedLines_.erase(counted);
    }
    // A file stored at another length than it had is read again next time.
    if (newIndex_ && !file.SizeChanged)
        newIndex_->Files.push_back(
            {file.Name, {file.Facts.Identity, file.Facts.Size, file.Volume, file.RecordOffset, file.Hash, lines}});
}

void TBackupRun::SaveIndex(const std::string& archiveName) {
    if (!newIndex_) return;
    newIndex_->Archive = archiveName;
    // A cache: one that cannot be written only makes the next run read every file.
    SaveFileIndex(indexPath_, *newIndex_);
}

bool TBackupRun::Run(TBackupRequest& request, TSettings& settings) {
    if (auto problem = BackupInputProblem(request)) {
        host_.ShowInputError(BackupInputMessage(*problem));
        return false;
    }
    counts_ = TRunCounts();
    countedLines_.clear();
    settings.LineCountMask = TrimText(settings.LineCountMask);
    request.ExcludeMasks = TrimText(request.ExcludeMasks);
    request.IncludeMasks = TrimText(request.IncludeMasks);

    const std::string setFolder = MakeSetFolder(request.Dest, request.Source);
    const std::time_t clock = Clock();
    const std::tm now = LocalTime(clock);
    std::string archiveName = MakeArchiveName(now);
    PrepareFolder(setFolder);
    archivePath_ = MakeArchivePath(setFolder, archiveName);
    if (auto problem = SetFolderProblem(setFolder))
        return ShowFailure(SjisLiteral("バックアップに失敗しました。\n") + *problem);

    auto native = NativePath(setFolder);
    TDirectoryHandle folder = native ? TDirectoryHandle::Open(*native) : TDirectoryHandle();
    bool cancelled = false;
    const LockResult lock = LockSetFolder(folder, cancelled);
    if (lock == LockResult::Busy)
        return Failed("", cancelled
                              ? std::string()
                              : Quoted(setFolder) + SjisLiteral(" 別のバックアップがこのフォルダに書き込み中のため、"
                                                                "待ちきれずに中止しました。"));
    // Only a run that holds the folder can tell what is abandoned there.
    if (lock == LockResult::Locked) RemoveAbandonedPendingFiles(folder, IsRunVolumeName);

    TBackupOptions options;
    // A run never replaces an archive: one that bears this run's name is the last run's.
    const std::string previous = NewestDatedArchive(setFolder);
    if (!previous.empty()) options.PreviousArchive = MakeArchivePath(setFolder, previous);
    options.Unreadable = request.Unreadable;
    options.VolumeLimit = request.VolumeLimit;
    options.OnProcessFileChange = [&](TBackupFile& sender) {
        // The leaf of the shorter archive name: the same Shift-JIS text as the full path's.
        const std::string leaf = ArchiveLeafName(sender.ProcessArchiveName());
        static const std::string atWork = SjisLiteral("バックアップ中...： ");
        host_.ShowFileAtWork(sender.ProcessFile(), atWork + leaf);
        countLines_ = settings.DoLineCount && MatchMaskList(leaf, settings.LineCountMask);
        processName_ = sender.ProcessArchiveName();
        if (countLines_) countedLines_[processName_] = 0;
        ++counts_.Files;
    };
    options.OnFileData = [this](std::span<const char> bytes) { CountFileData(bytes.data(), bytes.size()); };
    OpenIndexes(setFolder, previous, !request.Reread && !settings.ReReadFiles);
    if (knownIndex_) {
        options.KnownFile = [this](const std::string& name, const TFileFacts& facts) { return KnownFile(name, facts); };
        // Asked right after KnownFile for a file that is read after all.
        options.KnownRecordOffset = [this](const std::string& name) -> std::optional<TRecordPlace> {
            const TIndexEntry* entry = knownIndex_->Find(name, walkCursor_);
            return entry ? std::optional(TRecordPlace{entry->Volume, entry->RecordOffset}) : std::nullopt;
        };
    }
    options.OnFileStored = [this](const TStoredFile& file) { IndexStoredFile(file); };
    std::string offeredName = archiveName;
    options.OnArchivePathTaken = [&, later = 0](const std::string&) mutable {
        if (++later > kLaterSeconds) return std::string();
        offeredName = MakeArchiveName(LocalTime(clock + later));
        return MakeArchivePath(setFolder, offeredName);
    };
    const bool written = file_.Backup(archivePath_, request.Source, request.IncludeMasks, request.ExcludeMasks,
                                      static_cast<int>(request.Compress), options);
    if (!written) return Failed(file_.TemporaryText(), file_.FailureReason());

    archiveName = offeredName;
    archivePath_ = MakeArchivePath(setFolder, archiveName);
    // A file announced but passed over was not stored.
    counts_.Files = file_.FileCount();
    counts_.PassedOver = file_.PassedOver();
    counts_.SizeChanged = static_cast<int32_t>(file_.SizeChangedFiles().size());
    if (!request.VerifyAfter)
        NoteUnverified();
    else if (!VerifyArchive())
        return false;
    SaveIndex(archiveName);
    DeleteOldArchivesAfter(setFolder, archiveName, request.AgeLimit.Days(), now);
    host_.ShowStatus(FinishedStatus());
    // A run counts once, with the bytes of all its volumes.
    const std::optional<std::filesystem::path> firstVolume = NativePath(archivePath_);
    settings.Statistics.AddBackup(counts_, firstVolume ? RunBytes(FindRunVolumes(*firstVolume)) : 0, request.History);
    return true;
}

LockResult TBackupRun::LockSetFolder(TDirectoryHandle& folder, bool& cancelled) {
    const auto deadline = std::chrono::steady_clock::now() + FolderWait;
    for (;;) {
        // Unsupported as well when the folder could not be opened: the archive
        // cannot be made in it then, and the backup says why.
        const LockResult result = folder.TryLock();
        if (result != LockResult::Busy) return result;
        cancelled = host_.PumpAndCheckCancel();
        const auto left = deadline - std::chrono::steady_clock::now();
        if (cancelled || left <= left.zero()) return result;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kLockPoll, left));
    }
}

void TBackupRun::DeleteOldArchivesAfter(const std::string& setFolder, const std::string& archiveName, int ageDays,
                                        const std::tm& now) {
    if (ageDays == -1) return;
    if (auto reason = KeepOldArchivesReason()) {
        host_.AppendReport(SjisLiteral("\r\n\r\n  ") + *reason + SjisLiteral("、古いアーカイブは削除しませんでした。"));
        return;
    }
    DeleteOldArchives(setFolder, archiveName, ageDays, now,
                      [this](const std::string& base) { host_.ShowStatus(SjisLiteral("削除中： ") + base); });
}

std::optional<std::string> TBackupRun::KeepOldArchivesReason() {
    // An archive that may lack files, or a part of one, is no reason to give up older ones.
    if (counts_.Files == 0) return SjisLiteral("ファイルを1つも保存しなかったため");
    if (counts_.PassedOver > 0) return SjisLiteral("読み取れずに飛ばしたものがあるため");
    if (counts_.SizeChanged > 0) return SjisLiteral("保存中にサイズが変わったファイルがあるため");
    // The archive is complete: a cancel now only keeps the deletion from starting.
    if (host_.PumpAndCheckCancel()) return SjisLiteral("中止の指示があったため");
    return std::nullopt;
}

std::string TBackupRun::FinishedStatus() const {
    std::string text = std::to_string(counts_.Files) + SjisLiteral("個のファイルをバックアップしました");
    if (counts_.SizeChanged > 0)
        text += SjisLiteral("（") + std::to_string(counts_.SizeChanged) +
                SjisLiteral("個は保存中にサイズが変わり、不完全です）");
    if (counts_.PassedOver > 0)
        text += SjisLiteral("（") + std::to_string(counts_.PassedOver) + SjisLiteral("個は読み取れずに飛ばしました）");
    return text + SjisLiteral("。");
}

void TBackupRun::NoteUnverified() {
    host_.AppendReport(
        SjisLiteral("\r\n\r\n  検証： していません（各ファイルのチェックサムはアーカイブに記録しました）"));
}

bool TBackupRun::VerifyArchive() {
    const int files = counts_.Files;
    if (!file_.Verify(archivePath_, {})) {
        // The archive stays, named, and so do the older ones.
        host_.AppendReport(SjisLiteral(
            "\r\n\r\n  検証： チェックサムと一致しないファイルがあるため、古いアーカイブは削除しませんでした。"));
        return Failed(archivePath_, file_.FailureReason());
    }
    host_.AppendReport(SjisLiteral("\r\n\r\n  検証： ") + std::to_string(files) +
                       SjisLiteral("個のファイルがチェックサムと一致しました。"));
    return true;
}

bool TBackupRun::Failed(const std::string& failedFile, const std::string& reason) {
    // The archive's own name may be another run's good archive of the same second: never name that.
    std::string text = SjisLiteral("バックアップに失敗しました。\n") +
                       (failedFile.empty() ? SjisLiteral("アーカイブは作成していません。")
                                           : SjisLiteral("失敗ファイル＝'") + failedFile + "'");
    if (!reason.empty()) text += "\n" + reason;
    return ShowFailure(text);
}

bool TBackupRun::ShowFailure(const std::string& text) {
    host_.ShowRunFailure(TRunKind::Backup, text);
    host_.ShowStatus(SjisLiteral("バックアップ失敗"));
    return false;
}
