/*
 * Checks the inputs of a restore, settles whether existing files may be overwritten, and then has
 * TBackupFile write the files while the host shows progress. CheckInput yields the folder to
 * choose an archive from. Choice and Renamed must be set before Run, which uses them for the check
 * as well as for the restore itself. Run first goes through MayReplace, or through RenamedNameFree
 * when a record is written under another name, and calls TBackupFile::Restore only if that passes.
 */
#include "run/RestoreRun.h"

#include "archive/ArchiveNames.h"
#include "archive/BackupFile.h"
#include "archive/ReplacedFiles.h"
#include "platform/FileTimes.h"
#include "run/BackupRun.h"
#include "run/RunClock.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/Sjis.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace {

// Files named in the question; the count covers the rest.
constexpr std::size_t kNamedFiles = 5;

}  // namespace

std::string DatedArchiveName(std::string_view archiveName, std::string_view archiveBase) {
    // A Shift-JIS character can have the byte of '\\' as its second half, so a plain byte search
    // could cut a name inside a character.
    const std::size_t separator = FindLastSjisOf(archiveName, "\\");
    const std::size_t leafStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view leaf = archiveName.substr(leafStart);
    const std::size_t stemStart = leaf.find_first_not_of('.');
    std::size_t dot = FindLastSjisOf(leaf, ".");
    // A dot among the leading dots starts no extension. "src\\main.cpp" has leafStart 4 and dot 4,
    // so the date goes in at 8; ".gitignore" has stemStart 1 and dot 0, so it goes at the end.
    if (dot == std::string_view::npos || stemStart == std::string_view::npos || dot < stemStart) dot = leaf.size();
    const std::size_t at = leafStart + dot;
    return std::string(archiveName.substr(0, at)) + " (" + std::string(archiveBase) + ")" +
           std::string(archiveName.substr(at));
}

std::string ReplaceQuestion(const std::vector<TReplacedFile>& files) {
    std::string text = SjisLiteral("リストア先の ") + std::to_string(files.size()) +
                       SjisLiteral(" 個のファイルは内容が異なるため、置き換えられます（新しい順）：");
    for (std::size_t i = 0; i < std::min(files.size(), kNamedFiles); ++i)
        text += "\n  " + files[i].Name + "  (" + LocalTimeText(files[i].LastWrite) + ")";
    // With 7 files, 5 are named above and this line counts the other 2.
    if (files.size() > kNamedFiles)
        text += SjisLiteral("\n  ほか ") + std::to_string(files.size() - kNamedFiles) + SjisLiteral(" 個");
    return text + SjisLiteral("\n\n置き換えてリストアしますか？\n（いいえ：何もリストアしません）");
}

TRestoreRun::TRestoreRun(TBackupFile& file, TRunHost& host) : file_(file), host_(host) {}

std::optional<std::string> TRestoreRun::CheckInput(TRestoreRequest& request) {
    // The destination is checked first here: it holds what is to be restored.
    if (request.Source.empty() || request.Dest.empty() || request.Time.empty()) {
        host_.ShowInputError(SjisLiteral("項目を適切に入力してください。"));
        return std::nullopt;
    }
    if (!IsRunDirectory(request.Dest)) {
        host_.ShowInputError(SjisLiteral("バックアップ先(リストア元)格納親ディレクトリが存在しません！！"));
        return std::nullopt;
    }
    // A missing restore directory is only a warning, since the restore can create it; a missing
    // parent of the set folder leaves nothing to restore from.
    if (!IsRunDirectory(request.Source) &&
        !host_.ConfirmInputWarning(SjisLiteral(
            "バックアップ元(リストア先)ディレクトリが存在しません！！\nこのまま実行してもよろしいですか？")))
        return std::nullopt;
    request.ExcludeMasks = TrimText(request.ExcludeMasks);
    return MakeSetFolder(request.Dest, request.Source);
}

bool TRestoreRun::Failed(const std::string& archivePath, const std::string& reason) {
    std::string text = SjisLiteral("リストアに失敗しました。\n失敗ファイル＝'") + archivePath + "'";
    if (!reason.empty()) text += "\n" + reason;
    host_.ShowRunFailure(TRunKind::Restore, text);
    host_.ShowStatus(SjisLiteral("リストア失敗"));
    return false;
}

bool TRestoreRun::MayReplace(const std::string& archivePath, const std::string& restoreDirectory) {
    const auto archive = NativePath(archivePath);
    const auto target = NativePath(restoreDirectory);
    // What cannot be looked at here fails in the restore, with its reason.
    if (!archive || !target) return true;
    const auto replaced = FindReplacedFiles(*archive, *target, Choice);
    // The order matters: the host is asked only once there is a non-empty list, as ConfirmReplace
    // is promised.
    return !replaced || replaced->empty() || host_.ConfirmReplace(*replaced);
}

// Reads Renamed without testing it, so it may be called only while Renamed is set, as Run does.
bool TRestoreRun::RenamedNameFree(const std::string& restoreDirectory) {
    const std::optional<TNameParts> parts = SplitArchiveName(Renamed->As);
    std::optional<std::filesystem::path> place = NativePath(restoreDirectory);
    // What cannot be looked at here fails in the restore, with its reason.
    if (!parts || !place) return true;
    std::string shown = restoreDirectory;
    for (std::size_t i = 0; i < parts->Native.size(); ++i) {
        *place /= parts->Native[i];
        shown += (shown.empty() || shown.back() == '/' ? "" : "/") + parts->Sjis[i];
    }
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // taken name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(*place, error))) return true;
    host_.ShowRunFailure(TRunKind::Restore,
                         "'" + shown +
                             SjisLiteral("' は既にあるため、リストアしませんでした。\n"
                                         "（日付を付けたリストアは、既にあるファイルを置き換えません）"));
    return false;
}

bool TRestoreRun::Run(const std::string& archivePath, const std::string& restoreDirectory,
                      const std::string& preparedFolder, TStatistics& statistics) {
    // Counts() then speaks of this run alone, also when it stops early.
    counts_ = TRunCounts();
    // Done before the question, so the folder stays even when the run is then called off.
    if (!preparedFolder.empty()) PrepareFolder(preparedFolder);
    if (restoreDirectory.empty())
        return Failed(archivePath, SjisLiteral("リストア先のディレクトリが指定されていません。"));
    if (Renamed ? !RenamedNameFree(restoreDirectory) : !MayReplace(archivePath, restoreDirectory)) {
        host_.ShowStatus(SjisLiteral("リストアを取りやめました"));
        return false;
    }
    TRestoreOptions options;
    options.Choice = Choice;
    options.Renamed = Renamed;
    // Called back during Restore below. The host gets the full path, the status text only the leaf
    // name, and the count for the closing message rises with each call.
    options.OnProcessFileChange = [this](TBackupFile& sender) {
        static const std::string atWork = SjisLiteral("リストア中...： ");
        host_.ShowFileAtWork(sender.ProcessFile(), atWork + LeafName(sender.ProcessFile()));
        ++counts_.Files;
    };
    const bool restored = file_.Restore(archivePath, restoreDirectory, options);
    if (!restored) return Failed(archivePath, file_.FailureReason());
    std::string status = std::to_string(counts_.Files) + SjisLiteral("個のファイルをリストアしました。");
    // Told once: the files were restored as from an archive without checksums.
    if (file_.Checksums() == TBackupFile::TChecksums::Damaged)
        status += SjisLiteral("（チェックサムが壊れているため、内容は確かめていません： ") + file_.ChecksumProblem() +
                  SjisLiteral("）");
    host_.ShowStatus(status);
    // Reached only after a complete restore; a refused or failed run has returned before this.
    statistics.AddRestore();
    return true;
}
