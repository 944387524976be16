// The window's part of the automatic backup (app/AutoBackup.h holds the
// state, the timer, the icon and its menu): the check box and the interval
// box drive it; a tick runs one backup (or, started with "/Auto", backs up
// every set once and closes the window); the window hides while the icon
// stands for it.
//
// Where the desktop has no notification area the window is minimised instead
// of hidden, since nothing could bring a hidden window back. A tick that
// comes while a run or a modal dialog is open is dropped: the next comes one
// interval later. Failure boxes of a timer run wait for the user as a manual
// run's do; while the window is out of sight a desktop notification says
// that one is waiting.
#include "app/MainForm.h"

#include "app/AutoBackup.h"
#include "ui/ComboBox.h"
#include "ui/Desktop.h"
#include "ui/ShadowLabel.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int64_t kTypedMinutesFallback = 30;

}  // namespace

bool HasAutoSwitch(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "/Auto") != arguments.end();
}

void TMainForm::CreateAutoBackup() {
    autoBackup_ = std::make_unique<TAutoBackup>(
        desktop_, [this] { AutoBackupTimerTimer(); }, [this] { N1Click(); });
    // Also when program code changes the check (taking the window back).
    connect(controls_.AutoBackupCheckBox, &QCheckBox::toggled, this, [this] { AutoBackupCheckBoxClick(); });
    connect(controls_.TimerEd, &QLineEdit::textChanged, this, [this] { TimerEdChange(); });
}

int64_t TMainForm::ShownTimerMinutes(int64_t fallback) const {
    bool isNumber = false;
    const qlonglong minutes = controls_.TimerEd->text().trimmed().toLongLong(&isNumber);
    return isNumber ? minutes : fallback;
}

void TMainForm::AutoBackupCheckBoxClick() {
    if (!controls_.AutoBackupCheckBox->isChecked()) {
        autoBackup_->SwitchOff();
        return;
    }
    if (application_.MessageBox(
            this, SjisLiteral("邪魔になる場合は、タスクバーにいれることもできます。\nタスクバーに入れますか？"),
            SjisLiteral("自動バックアップタスクバー挿入の有無"), MB_ICONQUESTION | MB_YESNO) == IDYES) {
        MoveToTray();
    }
    autoBackup_->SwitchOn(ShownTimerMinutes(controls_.TimerUD->Position()));
}

void TMainForm::TimerEdChange() { autoBackup_->SetMinutes(ShownTimerMinutes(kTypedMinutesFallback)); }

void TMainForm::AutoBackupTimerTimer() {
    if (session_.Busy() || QApplication::activeModalWidget()) return;
    const std::string title = application_.Title();
    application_.SetTitle(SjisLiteral("自動バックアップ中..."));
    autoBackup_->BeginRun();
    if (autoMode_) {
        RunOneShot();
        return;
    }
    BackupBtnClick();
    autoBackup_->EndRun();
    application_.SetTitle(title);
}

void TMainForm::RunOneShot() {
    oneShotRan_ = true;
    showMinimized();
    AllBackupBtnClick();
    close();
}

void TMainForm::MoveToTray() {
    const std::string setName = controls_.HistoryComboBox->ItemIndex() < 0
                                    ? ""
                                    : controls_.HistoryComboBox->Item(controls_.HistoryComboBox->ItemIndex());
    switch (autoBackup_->MoveToTray(AutoBackupTip(setName, ShownTimerMinutes(controls_.TimerUD->Position())))) {
        case TTrayMove::Hide:
            hide();
            break;
        case TTrayMove::MinimiseAndTell:
            showMinimized();
            controls_.ProgLabel->SetCaption(SjisLiteral("通知領域がないため、最小化しました。"));
            break;
        case TTrayMove::Minimise:
            showMinimized();
            break;
    }
}

void TMainForm::N1Click() {
    const bool on = autoBackup_->TakeBack();
    show();
    raise();
    activateWindow();
    controls_.AutoBackupCheckBox->setChecked(on);
}

void TMainForm::BringForward() {
    if (autoBackup_->InNotificationArea()) {
        N1Click();
        return;
    }
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TMainForm::NoteRunProblem(const std::string& text) {
    session_.NoteProblem(text);
    if (!autoBackup_->TimerRun()) return;
    if (!autoBackup_->InNotificationArea() && !isMinimized()) return;
    if (!session_.TakeFirstNotice()) return;
    desktop_.Notifications().Notify(SjisLiteral("SORVANE: 自動バックアップに失敗しました"),
                                    SjisLiteral("履歴: ") + HistoryOfRun() + "\n" + text);
}

int TMainForm::ExitCode() const {
    if (!autoMode_) return 0;
    return oneShotRan_ && allBackupFailures_.empty() ? 0 : 1;
}
