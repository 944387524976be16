// The backup run of the main window: input checks, the archive written by the
// archive object, then old archives, recent lists and statistics. The set
// folder, the archive name and the deletion of old archives are the run logic
// the window shares with the command line (archive module).
#include "app/MainForm.h"

#include "ui/CGauge.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/WidgetText.h"
#include "archive/BackupFile.h"
#include "run/BackupRun.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/MatchMask.h"
#include "util/Sjis.h"

#include <QLineEdit>

#include <ctime>

namespace {

constexpr int kRecentEntries = 32;

// The 32-bit totals wrap like the counters they are, never trap.
int32_t WrappingAdd(int32_t total, int32_t add) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(add));
}
constexpr std::string_view kArchiveExtension = ".bck";

// Counts the line feeds of an open file from its current position.
int64_t CountLineFeeds(TFileHandle& file) {
    int64_t lines = 0;
    char buffer[65536];
    for (int64_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) {
        for (int64_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
    }
    return lines;
}

}  // namespace

struct TMainForm::RunInput {
    std::string Dest;
    std::string Source;
    std::string IncludeMasks;
    std::string ExcludeMasks;
    std::string Time;
};

// The frame of a run started from the window: busy guard, controls off and
// the operation's application title, all undone however the run ends.
class TMainForm::RunScope {
public:
    RunScope(TMainForm& form, const std::string& title) : form_(form), title_(form.application_.Title()) {
        form_.RunInProgress = true;
        form_.SetControlsEnabled(false);
        form_.application_.SetTitle(title);
    }
    ~RunScope() {
        form_.application_.SetTitle(title_);
        form_.SetControlsEnabled(true);
        form_.RunInProgress = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    TMainForm& form_;
    std::string title_;
};

void TMainForm::BackupBtnClick() {
    // Clicks, timer ticks and menu choices arrive while a run pumps messages.
    if (RunInProgress) return;
    {
        RunScope scope(*this, SjisLiteral("バックアップ中..."));
        RunBackup();
    }
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
}

void TMainForm::InputError(const std::string& text) {
    application_.MessageBox(this, text, SjisLiteral("項目入力エラー"), MB_OK | MB_ICONERROR);
}

// The texts of the boxes as Shift-JIS; a box holding a character Shift-JIS
// cannot hold is named in an input error instead.
std::optional<TMainForm::RunInput> TMainForm::ReadRunInput() {
    struct Box {
        std::optional<std::string> text;
        const char* name;
    };
    const Box boxes[] = {
        {DestComboBox->Text(), "バックアップ先格納親ディレクトリ"},
        {SourceComboBox->Text(), "バックアップ元ディレクトリ"},
        {IMaskComboBox->Text(), "バックアップに含めるファイル"},
        {EMaskComboBox->Text(), "別途除外するファイル"},
        {FromQString(TimeEd->text()), "古いバックアップファイルの削除（日数）"},
    };
    for (const Box& box : boxes) {
        if (!box.text) {
            InputError(SjisLiteral("「") + SjisLiteral(box.name) +
                       SjisLiteral("」に、Shift-JIS で表せない文字が含まれています。"));
            return std::nullopt;
        }
    }
    return RunInput{*boxes[0].text, *boxes[1].text, *boxes[2].text, *boxes[3].text, *boxes[4].text};
}

bool TMainForm::CheckRunInput(const RunInput& input) {
    if (input.Source.empty() || input.Dest.empty() || input.Time.empty()) {
        InputError(SjisLiteral("項目を適切に入力してください。"));
        return false;
    }
    if (!IsExistingDirectory(input.Source)) {
        InputError(SjisLiteral("バックアップ元ディレクトリが存在しません！！"));
        return false;
    }
    if (!IsExistingDirectory(input.Dest)) {
        InputError(SjisLiteral("バックアップ先格納親ディレクトリが存在しません！！"));
        return false;
    }
    return true;
}

void TMainForm::RunBackup() {
    std::optional<RunInput> input = ReadRunInput();
    if (!input || !CheckRunInput(*input)) return;

    RunFileCount = 0;
    RunByteCount = 0;
    RunLineCount = 0;
    LineCountMask = TrimText(LineCountMask);
    input->ExcludeMasks = TrimText(input->ExcludeMasks);
    EMaskComboBox->SetText(input->ExcludeMasks);
    input->IncludeMasks = TrimText(input->IncludeMasks);
    IMaskComboBox->SetText(input->IncludeMasks);

    const std::string setFolder = MakeSetFolder(input->Dest, input->Source);
    const std::time_t clock = std::time(nullptr);
    std::tm now{};
    localtime_r(&clock, &now);
    const std::string archiveName = MakeArchiveName(now);
    RestoreMode = false;
    PrepareFolder(setFolder);
    const std::string archivePath = MakeArchivePath(setFolder, archiveName);
    CancelRequested = false;

    if (!BackupFile->Backup(archivePath, input->Source, input->IncludeMasks, input->ExcludeMasks,
                            CompressTypeLbTag)) {
        const std::string failedFile = archivePath.substr(0, archivePath.size() - kArchiveExtension.size());
        application_.MessageBox(this, SjisLiteral("バックアップに失敗しました。\n失敗ファイル＝'") + failedFile + "'",
                                Caption(), MB_OKCANCEL);
        ProgLabel->SetCaption(SjisLiteral("バックアップ失敗"));
        // The writer puts an archive in place only once it is complete, so a
        // failed run leaves nothing to delete; a file found at the path now is
        // an earlier run of the same second and is kept.
        return;
    }

    DeleteOldArchives(setFolder, archiveName, AgeLimit(), now, [this](const std::string& base) {
        ProgLabel->SetCaption(SjisLiteral("削除中： ") + base);
        repaint();
    });

    PushRecent(DestComboBox);
    PushRecent(SourceComboBox);
    if (!input->ExcludeMasks.empty()) {
        PushRecent(EMaskComboBox);
        if (EMaskComboBox->count() > 0) EMaskComboBox->SetItemIndex(0);
    }
    DestComboBox->SetItemIndex(0);
    SourceComboBox->SetItemIndex(0);

    ProgLabel->SetCaption(std::to_string(RunFileCount) + SjisLiteral("個のファイルをバックアップしました。"));
    LastBackupHistory = HistoryOfRun();
    UpdateStatistics(archivePath);
    repaint();
    if (AutoBackupTimerTag == 0) application_.Beep();
}

std::string TMainForm::HistoryOfRun() const {
    const int index = HistoryComboBox->ItemIndex();
    if (index < 0) return SjisLiteral("(不明)");
    const std::string name = HistoryComboBox->Item(index);
    if (HistoryComboBox->FontColor() == ClWindowText()) return name;
    return "[" + name + SjisLiteral("]を変更した履歴");
}

void TMainForm::UpdateStatistics(const std::string& archivePath) {
    std::error_code error;
    const auto native = NativePath(archivePath);
    const auto size = native ? std::filesystem::file_size(*native, error) : 0;
    LastBackupHistoryByteCount = error ? 0 : static_cast<int64_t>(size);
    LastBackupFileCount = RunFileCount;
    LastBackupByteCount = RunByteCount;
    LastBackupLineCount = RunLineCount;
    TotalBackupFileCount = WrappingAdd(TotalBackupFileCount, RunFileCount);
    TotalBackupByteCount += RunByteCount;
    TotalBackupLineCount += RunLineCount;
    TotalBackupCount = WrappingAdd(TotalBackupCount, 1);
}

void TMainForm::BackupProcessFileChange() {
    const std::string& path = BackupFile->ProcessFile();
    const std::size_t separator = FindLastSjisOf(path, "/");
    const std::string leaf = separator == std::string::npos ? path : path.substr(separator + 1);
    if (RestoreMode) {
        ProgLabel->SetCaption(SjisLiteral("リストア中...： ") + leaf);
        repaint();
    } else {
        ProgLabel->SetCaption(SjisLiteral("バックアップ中...： ") + leaf);
        repaint();
        // A file that cannot be opened still counts as a file, with no bytes.
        if (auto native = NativePath(path)) {
            TFileHandle file = OpenForReading(*native);
            if (file.IsOpen()) {
                RunByteCount += file.Size().value_or(0);
                if (DoLineCount && MatchMaskList(leaf, LineCountMask)) RunLineCount += CountLineFeeds(file);
            }
        }
    }
    RunFileCount += 1;
}

void TMainForm::GaugeCancelBtnClick() {
    CancelRequested = true;
    application_.MessageBox(this, SjisLiteral("ユーザーにより、処理が中断されました。"), SjisLiteral("処理中断"),
                            MB_OK | MB_ICONINFORMATION);
}

void TMainForm::PrepareFolder(const std::string& folder) {
    ::PrepareFolder(folder);
}

void TMainForm::PushRecent(TComboBox* box) {
    const std::optional<std::string> text = box->Text();
    if (!text) return;
    bool found = false;
    for (int i = 0; i < box->count(); ++i) {
        if (box->Item(i) != *text) continue;
        found = true;
        if (i != 0) {
            box->DeleteItem(i);
            box->InsertItem(0, *text);
        }
        break;
    }
    if (!found) box->InsertItem(0, *text);
    if (box->count() > kRecentEntries) box->DeleteItem(kRecentEntries);
}
