// The automatic backup: the check box and the interval box drive the window
// timer; a tick runs one backup (or, started with "/Auto", backs up every set
// once and closes the window); the window may go to the notification area,
// where an icon with a menu stands for it.
//
// Where the desktop has no notification area the window is minimised instead
// of hidden, since nothing could bring a hidden window back. A tick that
// comes while a run or a modal dialog is open is dropped: the next comes one
// interval later. The icon's picture always follows the state (paused, timer
// run, idle), so a pause chosen during a run outlives the run, and resuming
// never shows a picture kept from a run. Failure boxes of a timer run wait
// for the user as a manual run's do; while the window is out of sight a
// desktop notification says that one is waiting.
#include "app/MainForm.h"

#include "ui/ComboBox.h"
#include "ui/Desktop.h"
#include "ui/ShadowLabel.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace {

constexpr std::size_t kTipBytes = 127;
constexpr int kOneShotDelayMs = 1000;
constexpr int64_t kTypedMinutesFallback = 30;

// The longest start of `text` of at most `room` bytes that ends at a
// character boundary.
std::size_t CharacterCut(std::string_view text, std::size_t room) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + SjisCharLength(text, end);
        if (next > room) break;
        end = next;
    }
    return end;
}

}  // namespace

bool HasAutoSwitch(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "/Auto") != arguments.end();
}

std::string AutoBackupTip(std::string_view setName, int64_t minutes) {
    const std::string head = SjisLiteral("自動ﾊﾞｯｸｱｯﾌﾟ:");
    const std::string tail = "(" + std::to_string(minutes) + SjisLiteral("分毎)");
    const std::size_t room = kTipBytes - head.size() - tail.size();
    if (setName.size() <= room) return head + std::string(setName) + tail;
    const std::string_view ellipsis = "...";
    return head + std::string(setName.substr(0, CharacterCut(setName, room - ellipsis.size()))) +
           std::string(ellipsis) + tail;
}

void TMainForm::CreateAutoBackup() {
    autoBackupTimer_ = desktop_.MakeTimer();
    AutoBackupTimer = autoBackupTimer_.get();
    // With "/Auto" the first tick comes this long after the start.
    AutoBackupTimer->SetInterval(kOneShotDelayMs);
    AutoBackupTimer->OnTimer = [this] { AutoBackupTimerTimer(); };
    trayIcon_ = desktop_.MakeTrayIcon();
    TrayIcon = trayIcon_.get();
    TrayIcon->OnLeftClick = [this] { TrayIconMessage(); };

    TaskBarPopupMenu = new QMenu(this);
    N1 = TaskBarPopupMenu->addAction(Jp("取り出す"));
    N2 = TaskBarPopupMenu->addAction(Jp("中止"));
    N3 = TaskBarPopupMenu->addAction(Jp("ｷｬﾝｾﾙ"));
    N2->setCheckable(true);
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });

    // Also when program code changes the check (taking the window back).
    connect(AutoBackupCheckBox, &QCheckBox::toggled, this, [this] { AutoBackupCheckBoxClick(); });
    connect(TimerEd, &QLineEdit::textChanged, this, [this] { TimerEdChange(); });
}

int64_t TMainForm::ShownTimerMinutes(int64_t fallback) const {
    bool isNumber = false;
    const qlonglong minutes = TimerEd->text().trimmed().toLongLong(&isNumber);
    return isNumber ? minutes : fallback;
}

void TMainForm::SetTimerMinutes(int64_t minutes) {
    AutoBackupTimer->SetInterval(MinutesToInterval(minutes, MinuteLength));
}

void TMainForm::AutoBackupCheckBoxClick() {
    if (!AutoBackupCheckBox->isChecked()) {
        AutoBackupTimer->SetEnabled(false);
        return;
    }
    if (application_.MessageBox(
            this, SjisLiteral("邪魔になる場合は、タスクバーにいれることもできます。\nタスクバーに入れますか？"),
            SjisLiteral("自動バックアップタスクバー挿入の有無"), MB_ICONQUESTION | MB_YESNO) == IDYES) {
        MoveToTray();
    }
    SetTimerMinutes(ShownTimerMinutes(TimerUD->Position()));
    AutoBackupTimer->SetEnabled(true);
}

void TMainForm::TimerEdChange() { SetTimerMinutes(ShownTimerMinutes(kTypedMinutesFallback)); }

void TMainForm::AutoBackupTimerTimer() {
    if (session_.Busy() || QApplication::activeModalWidget()) return;
    const std::string title = application_.Title();
    application_.SetTitle(SjisLiteral("自動バックアップ中..."));
    AutoBackupTimer->SetEnabled(false);
    AutoBackupTimer->SetTag(1);
    ShowTrayPicture();
    if (AutoMode) {
        RunOneShot();
        return;
    }
    BackupBtnClick();
    AutoBackupTimer->SetTag(0);
    // The box may have been cleared (the window taken back while paused) and
    // the window closed during the run.
    if (AutoBackupCheckBox->isChecked() && !N2->isChecked() && !session_.Closed()) AutoBackupTimer->SetEnabled(true);
    application_.SetTitle(title);
    ShowTrayPicture();
}

void TMainForm::RunOneShot() {
    oneShotRan_ = true;
    showMinimized();
    AllBackupBtnClick();
    close();
}

void TMainForm::ShowTrayPicture() {
    if (!TrayIconShown) return;
    if (N2->isChecked())
        TrayIcon->SetPicture(TTrayPicture::Stop);
    else if (AutoBackupTimer->Tag() == 1)
        TrayIcon->SetPicture(TTrayPicture::Work);
    else
        TrayIcon->SetPicture(TTrayPicture::Program);
}

void TMainForm::MoveToTray() {
    if (!TrayIcon->IsAvailable()) {
        MinimizeForLackOfTray();
        return;
    }
    TrayIconShown = true;
    const std::string setName =
        HistoryComboBox->ItemIndex() < 0 ? "" : HistoryComboBox->Item(HistoryComboBox->ItemIndex());
    TrayIcon->SetTip(AutoBackupTip(setName, ShownTimerMinutes(TimerUD->Position())));
    N2->setChecked(false);
    ShowTrayPicture();
    TrayIcon->Show();
    hide();
}

void TMainForm::MinimizeForLackOfTray() {
    showMinimized();
    if (noTrayNoticeShown_) return;
    noTrayNoticeShown_ = true;
    ProgLabel->SetCaption(SjisLiteral("通知領域がないため、最小化しました。"));
}

void TMainForm::TrayIconMessage() { TaskBarPopupMenu->popup(QCursor::pos()); }

void TMainForm::N1Click() {
    TrayIcon->Hide();
    show();
    raise();
    activateWindow();
    // The pause belongs to the notification area: the window has no control
    // for it, so it ends here, and the box says whether backups go on.
    const bool on = !N2->isChecked() && (AutoBackupTimer->Enabled() || AutoBackupTimer->Tag() == 1);
    N2->setChecked(false);
    TrayIconShown = false;
    AutoBackupCheckBox->setChecked(on);
}

void TMainForm::N2Click() {
    // The item has toggled its check before this runs. During a timer run
    // the end of the run switches the timer on.
    if (N2->isChecked())
        AutoBackupTimer->SetEnabled(false);
    else if (AutoBackupTimer->Tag() == 0)
        AutoBackupTimer->SetEnabled(true);
    ShowTrayPicture();
}

void TMainForm::BringForward() {
    if (TrayIconShown) {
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
    if (AutoBackupTimer->Tag() != 1) return;
    if (!TrayIconShown && !isMinimized()) return;
    if (!session_.TakeFirstNotice()) return;
    desktop_.Notifications().Notify(SjisLiteral("SORVANE: 自動バックアップに失敗しました"),
                                    SjisLiteral("履歴: ") + HistoryOfRun() + "\n" + text);
}

int TMainForm::ExitCode() const {
    if (!AutoMode) return 0;
    return oneShotRan_ && AllBackupFailures.empty() ? 0 : 1;
}
