// The runs of the main window: the frame of a run (the session's busy guard,
// controls off, title), the boxes read into a request, and what the window does with a
// finished backup (recent lists, beep). The run itself, with its
// checks, counts and statistics, is the run layer's (run/BackupRun.h).
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "archive/BackupFile.h"
#include "run/BackupRun.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/TypedText.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QLineEdit>

// The frame of a run started from the window: busy guard, controls off and
// the operation's application title, all undone however the run ends.
class TMainForm::RunScope {
public:
    RunScope(TMainForm& form, const std::string& title)
        : run_(form.session_), form_(form), title_(form.application_.Title()) {
        form_.SetControlsEnabled(false);
        form_.application_.SetTitle(title);
    }
    ~RunScope() {
        form_.application_.SetTitle(title_);
        form_.SetControlsEnabled(true);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    TRunSession::TRun run_;
    TMainForm& form_;
    std::string title_;
};

void TMainForm::BackupBtnClick() { RunInFrame(SjisLiteral("バックアップ中..."), &TMainForm::RunBackup); }

void TMainForm::RunInFrame(const std::string& title, void (TMainForm::*run)()) {
    // Clicks, timer ticks and menu choices arrive while a run pumps messages.
    if (session_.Running()) return;
    {
        RunScope scope(*this, title);
        (this->*run)();
    }
    if (session_.TakeWaitingClose()) close();
}

// The texts of the boxes as Shift-JIS; a box holding a character Shift-JIS
// cannot hold has none, and is named in an input error when `explain`.
std::optional<TMainForm::BoxTexts> TMainForm::ReadBoxTexts(bool explain) {
    struct Box {
        QString typed;
        const char* name;
    };
    const Box boxes[] = {
        {controls_.DestComboBox->currentText(), "バックアップ先格納親ディレクトリ"},
        {controls_.SourceComboBox->currentText(), "バックアップ元ディレクトリ"},
        {controls_.IMaskComboBox->currentText(), "バックアップに含めるファイル"},
        {controls_.EMaskComboBox->currentText(), "別途除外するファイル"},
        {controls_.TimeEd->text(), "古いバックアップファイルの削除（日数）"},
    };
    std::string texts[std::size(boxes)];
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        std::optional<std::string> text = FromQString(boxes[i].typed);
        if (!text) {
            if (explain) feedback_->ShowInputError(UnheldInputText(InField(boxes[i].name), boxes[i].typed));
            return std::nullopt;
        }
        texts[i] = std::move(*text);
    }
    return BoxTexts{texts[0], texts[1], texts[2], texts[3], texts[4]};
}

void TMainForm::RunBackup() {
    session_.BeginBackup();
    const std::optional<BoxTexts> texts = ReadBoxTexts();
    if (!texts) return;
    TBackupRequest request = BackupRequestOf(*texts);
    session_.ClearCancel();
    TBackupRun run(*backupFile_, *feedback_);
    const bool written = run.Run(request, settings_);
    session_.SetCounts(run.Counts());
    session_.SetBackupWritten(written);
    if (!run.Started()) return;
    controls_.EMaskComboBox->SetText(request.ExcludeMasks);
    controls_.IMaskComboBox->SetText(request.IncludeMasks);
    if (!written) return;
    PushUsedValues(request.ExcludeMasks);
    update();
    if (!autoBackup_->TimerRun()) application_.Beep();
}

TBackupRequest TMainForm::BackupRequestOf(const BoxTexts& texts) const {
    TBackupRequest request;
    request.Dest = texts.Dest;
    request.Source = texts.Source;
    request.IncludeMasks = texts.IncludeMasks;
    request.ExcludeMasks = texts.ExcludeMasks;
    request.AgeLimit = {texts.Time, controls_.TimeUD->Position()};
    request.Compress = static_cast<TCompressType>(controls_.CompressTypeLbTag);
    request.History = HistoryOfRun();
    return request;
}

// The used destination, source and exclude masks go to the top of their
// lists; the include list is left as it is.
void TMainForm::PushUsedValues(const std::string& excludeMasks) {
    PushRecent(controls_.DestComboBox);
    PushRecent(controls_.SourceComboBox);
    if (!excludeMasks.empty()) {
        PushRecent(controls_.EMaskComboBox);
        if (controls_.EMaskComboBox->count() > 0) controls_.EMaskComboBox->SetItemIndex(0);
    }
    controls_.DestComboBox->SetItemIndex(0);
    controls_.SourceComboBox->SetItemIndex(0);
}

std::string TMainForm::HistoryOfRun() const {
    const int index = controls_.HistoryComboBox->ItemIndex();
    if (index < 0) return SjisLiteral("(不明)");
    const std::string name = controls_.HistoryComboBox->Item(index);
    if (controls_.HistoryComboBox->FontColor() == ClWindowText()) return name;
    return "[" + name + SjisLiteral("]を変更した履歴");
}

void TMainForm::GaugeCancelBtnClick() {
    session_.RequestCancel();
    application_.MessageBox(this, SjisLiteral("ユーザーにより、処理が中断されました。"), SjisLiteral("処理中断"),
                            MB_OK | MB_ICONINFORMATION);
}

void TMainForm::PushRecent(TComboBox* box) {
    const std::optional<std::string> text = box->Text();
    if (!text) return;
    std::vector<std::string> items = box->Items();
    ::PushRecent(items, *text);
    box->SetItems(items);
    box->SetText(*text);
}
