#include "run/RestoreRun.h"

#include "archive/BackupFile.h"
#include "run/BackupRun.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/Sjis.h"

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

bool TRestoreRun::Run(const std::string& archivePath, const std::string& restoreDirectory,
                      const std::string& preparedFolder, TStatistics& statistics) {
    counts_ = TRunCounts();
    if (!preparedFolder.empty()) PrepareFolder(preparedFolder);
    if (restoreDirectory.empty())
        return Failed(archivePath, SjisLiteral("リストア先のディレクトリが指定されていません。"));
    file_.OnProcessFileChange = [this](TBackupFile& sender) {
        host_.ShowFileAtWork(sender.ProcessFile(), SjisLiteral("リストア中...： ") + LeafName(sender.ProcessFile()));
        ++counts_.Files;
    };
    const bool restored = file_.Restore(archivePath, restoreDirectory);
    file_.OnProcessFileChange = nullptr;
    if (!restored) return Failed(archivePath, file_.FailureReason());
    host_.ShowStatus(std::to_string(counts_.Files) + SjisLiteral("個のファイルをリストアしました。"));
    statistics.AddRestore();
    return true;
}
