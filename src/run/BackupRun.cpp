#include "run/BackupRun.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "archive/BackupFile.h"
#include "run/ArchiveList.h"
#include "run/SetFolder.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/MatchMask.h"
#include "util/Sjis.h"

namespace {

constexpr char kSeparator = '/';

int64_t FileSize(const std::string& path) {
    auto native = NativePath(path);
    std::error_code error;
    auto size = native ? std::filesystem::file_size(*native, error) : 0;
    return native && !error ? static_cast<int64_t>(size) : 0;
}

std::tm LocalNow() {
    const std::time_t clock = std::time(nullptr);
    std::tm now{};
    localtime_r(&clock, &now);
    return now;
}

}  // namespace

std::string LeafName(const std::string& path) {
    const std::size_t separator = FindLastSjisOf(path, std::string(1, kSeparator));
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool IsRunDirectory(const std::string& text) {
    if (text.size() > 1 && text.back() == kSeparator && text[text.size() - 2] != kSeparator)
        return IsExistingDirectory(text.substr(0, text.size() - 1));
    return IsExistingDirectory(text);
}

TBackupRun::TBackupRun(TBackupFile& file, TRunHost& host) : file_(file), host_(host) {}

bool TBackupRun::CheckInput(const TBackupRequest& request) {
    if (request.Source.empty() || request.Dest.empty() || request.AgeLimit.Text.empty()) {
        host_.ShowInputError(SjisLiteral("項目を適切に入力してください。"));
        return false;
    }
    if (!IsRunDirectory(request.Source)) {
        host_.ShowInputError(SjisLiteral("バックアップ元ディレクトリが存在しません！！"));
        return false;
    }
    if (!IsRunDirectory(request.Dest)) {
        host_.ShowInputError(SjisLiteral("バックアップ先格納親ディレクトリが存在しません！！"));
        return false;
    }
    return true;
}

void TBackupRun::CountFileData(const char* data, std::size_t size) {
    counts_.Bytes += static_cast<int64_t>(size);
    if (!countLines_) return;
    counts_.Lines += std::count(data, data + size, '\n');
}

bool TBackupRun::Run(TBackupRequest& request, TSettings& settings) {
    if (!CheckInput(request)) return false;
    counts_ = TRunCounts();
    settings.LineCountMask = TrimText(settings.LineCountMask);
    request.ExcludeMasks = TrimText(request.ExcludeMasks);
    request.IncludeMasks = TrimText(request.IncludeMasks);

    const std::string setFolder = MakeSetFolder(request.Dest, request.Source);
    const std::tm now = LocalNow();
    const std::string archiveName = MakeArchiveName(now);
    PrepareFolder(setFolder);
    archivePath_ = MakeArchivePath(setFolder, archiveName);
    const std::string previous = NewestDatedArchive(setFolder, archiveName);
    file_.PreviousArchive = previous.empty() ? "" : MakeArchivePath(setFolder, previous);

    file_.OnProcessFileChange = [&](TBackupFile& sender) {
        const std::string leaf = LeafName(sender.ProcessFile());
        host_.ShowFileAtWork(sender.ProcessFile(), SjisLiteral("バックアップ中...： ") + leaf);
        countLines_ = settings.DoLineCount && MatchMaskList(leaf, settings.LineCountMask);
        ++counts_.Files;
    };
    file_.OnFileData = [this](std::span<const char> bytes) { CountFileData(bytes.data(), bytes.size()); };
    const bool written = file_.Backup(archivePath_, request.Source, request.IncludeMasks, request.ExcludeMasks,
                                      static_cast<int>(request.Compress));
    file_.OnProcessFileChange = nullptr;
    file_.OnFileData = nullptr;
    file_.PreviousArchive.clear();
    if (!written) {
        const std::string withoutExtension = archivePath_.substr(0, archivePath_.size() - kArchiveExtension.size());
        std::string text = SjisLiteral("バックアップに失敗しました。\n失敗ファイル＝'") + withoutExtension + "'";
        if (!file_.FailureReason().empty()) text += "\n" + file_.FailureReason();
        host_.ShowRunFailure(TRunKind::Backup, text);
        host_.ShowStatus(SjisLiteral("バックアップ失敗"));
        return false;
    }

    DeleteOldArchives(setFolder, archiveName, request.AgeLimit.Days(), now,
                      [this](const std::string& base) { host_.ShowStatus(SjisLiteral("削除中： ") + base); });
    host_.ShowStatus(std::to_string(counts_.Files) + SjisLiteral("個のファイルをバックアップしました。"));
    settings.Statistics.AddBackup(counts_, FileSize(archivePath_), request.History);
    return true;
}
