/*
 * Every change of state takes the same path here: a method writes the state and calls Show, which
 * sets the timer, the check of N2 and the tray picture from it. User choices go through Settled,
 * so during a run they land in afterRun_ and take effect when EndRun copies that back to state_.
 * BeginRun and EndRun must therefore bracket each timer run. AutoBackupTip stands apart and only
 * builds the icon's text.
 */
#include "app/AutoBackup.h"

#include "ui/Desktop.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/Sjis.h"

#include <QCursor>
#include <QMenu>

namespace {

constexpr std::size_t kTipBytes = 127;
constexpr int kMinuteMs = 60000;
// With "/Auto" the first tick comes this long after the start.
constexpr int kOneShotDelayMs = 1000;

// The longest start of `text` of at most `room` bytes that ends at a
// character boundary.
std::size_t CharacterCut(std::string_view text, std::size_t room) {
    // Steps over whole characters, so a two-byte one is never split. With room 4 and characters of
    // 1, 2 and 2 bytes, `end` goes 1, 3, and stops because 5 would not fit; the result is 3.
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + SjisCharLength(text, end);
        if (next > room) break;
        end = next;
    }
    return end;
}

}  // namespace

std::string AutoBackupTip(std::string_view setName, int64_t minutes) {
    const std::string head = SjisLiteral("自動ﾊﾞｯｸｱｯﾌﾟ:");
    const std::string tail = "(" + std::to_string(minutes) + SjisLiteral("分毎)");
    // For 30 minutes the head takes 13 bytes and the tail 8, which leaves 106 for the name; a
    // longer name keeps at most 103 and gets the three dots. Even a 20-digit number leaves room,
    // so the unsigned subtraction cannot wrap.
    const std::size_t room = kTipBytes - head.size() - tail.size();
    if (setName.size() <= room) return head + std::string(setName) + tail;
    const std::string_view ellipsis = "...";
    return head + std::string(setName.substr(0, CharacterCut(setName, room - ellipsis.size()))) +
           std::string(ellipsis) + tail;
}

TAutoBackup::TAutoBackup(TDesktop& desktop, std::function<void()> onTick, std::function<void()> onTakeBack)
    : timer_(desktop.MakeTimer()), icon_(desktop.MakeTrayIcon()), menu_(std::make_unique<QMenu>()) {
    timer_->SetInterval(kOneShotDelayMs);
    timer_->OnTimer = std::move(onTick);
    icon_->OnLeftClick = [this] { TrayIconMessage(); };

    n1_ = menu_->addAction(Jp("取り出す"));
    n2_ = menu_->addAction(Jp("中止"));
    n3_ = menu_->addAction(Jp("ｷｬﾝｾﾙ"));
    n2_->setCheckable(true);
    QObject::connect(n1_, &QAction::triggered, menu_.get(), std::move(onTakeBack));
    // `triggered` comes from a user's choice, not from setChecked, so Show can set the check
    // without calling back into N2Click.
    QObject::connect(n2_, &QAction::triggered, menu_.get(), [this] { N2Click(); });
}

// Defined here because the header only forward-declares the types the unique_ptr members delete.
TAutoBackup::~TAutoBackup() = default;

void TAutoBackup::SetMinutes(int64_t minutes) { timer_->SetInterval(MinutesToInterval(minutes, kMinuteMs)); }

void TAutoBackup::SwitchOn(int64_t minutes) {
    SetMinutes(minutes);
    Start();
}

// Returns a reference so that callers can assign through it: during a run the write goes to
// afterRun_ and leaves Running in place.
TAutoBackupState& TAutoBackup::Settled() { return state_ == TAutoBackupState::Running ? afterRun_ : state_; }

void TAutoBackup::Start() {
    Settled() = TAutoBackupState::Waiting;
    Show();
}

void TAutoBackup::SwitchOff() {
    Settled() = TAutoBackupState::Off;
    Show();
}

void TAutoBackup::BeginRun() {
    state_ = TAutoBackupState::Running;
    // Clears what an earlier run left, so a run ends in Waiting unless the user chooses otherwise
    // meanwhile.
    afterRun_ = TAutoBackupState::Waiting;
    Show();
}

void TAutoBackup::EndRun() {
    // Closed during the run, the window has switched everything off already.
    if (state_ != TAutoBackupState::Running) return;
    state_ = afterRun_;
    Show();
}

TTrayMove TAutoBackup::MoveToTray(const std::string& tip) {
    if (!icon_->IsAvailable()) {
        if (lackOfTrayTold_) return TTrayMove::Minimise;
        lackOfTrayTold_ = true;
        return TTrayMove::MinimiseAndTell;
    }
    // Must be set before Show, which skips the picture while the window is not in the tray; the
    // icon then appears with the right one.
    inTray_ = true;
    icon_->SetTip(tip);
    Show();
    icon_->Show();
    return TTrayMove::Hide;
}

bool TAutoBackup::TakeBack() {
    icon_->Hide();
    inTray_ = false;
    // The pause belongs to the notification area: the window has no control
    // for it, so it ends here by switching the automatic backup off.
    if (Settled() == TAutoBackupState::Paused) Settled() = TAutoBackupState::Off;
    Show();
    // Also true during a run that will end in Waiting; a pause was turned into Off just above and
    // gives false.
    return Settled() == TAutoBackupState::Waiting;
}

// During a run, Off in afterRun_ stays: neither pausing nor resuming revives a backup switched off
// meanwhile.
void TAutoBackup::SetPaused(bool paused) {
    const TAutoBackupState next = paused ? TAutoBackupState::Paused : TAutoBackupState::Waiting;
    if (state_ != TAutoBackupState::Running)
        state_ = next;
    else if (afterRun_ != TAutoBackupState::Off)
        afterRun_ = next;
    Show();
}

void TAutoBackup::Close() {
    // Written to state_ itself, not through Settled, so that a run still unwinding finds it is no
    // longer Running and EndRun leaves it off.
    state_ = TAutoBackupState::Off;
    inTray_ = false;
    Show();
    icon_->Hide();
}

void TAutoBackup::TrayIconMessage() { menu_->popup(QCursor::pos()); }

// The item has toggled its check before this runs.
void TAutoBackup::N2Click() { SetPaused(n2_->isChecked()); }

bool TAutoBackup::PauseChosen() const {
    return state_ == TAutoBackupState::Paused ||
           (state_ == TAutoBackupState::Running && afterRun_ == TAutoBackupState::Paused);
}

void TAutoBackup::Show() {
    timer_->SetEnabled(state_ == TAutoBackupState::Waiting);
    n2_->setChecked(PauseChosen());
    if (!inTray_) return;
    // Tested before Running, so a pause chosen during a run shows at once although the run goes
    // on.
    if (PauseChosen())
        icon_->SetPicture(TTrayPicture::Stop);
    else if (state_ == TAutoBackupState::Running)
        icon_->SetPicture(TTrayPicture::Work);
    else
        icon_->SetPicture(TTrayPicture::Program);
}
