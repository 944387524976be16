// The automatic backup as one state machine: it owns the window timer, the
// notification-area icon and the icon's menu, and knows no window. The window
// turns its check box, interval box and the tick's run into the calls below
// and does to itself what they say (hide, show, minimise).
//
//   Off --SwitchOn--> Waiting --tick: BeginRun--> Running --EndRun--> Waiting
//   Waiting --pause--> Paused --resume--> Waiting; SwitchOff, Close --> Off
//
// The timer is on exactly in Waiting, so a timer run cannot overlap itself.
// During a run the timer stays off; what the user chooses meanwhile (pause,
// resume, switch off, take the window back) decides the state the run ends
// in, so a pause chosen during a run outlives the run. The icon's picture
// always follows the state (paused, timer run, idle), and resuming never
// shows a picture kept from a run.
//
// The menu keeps the window design's names: N1 "取り出す" (take the window
// back, TakeBack), N2 "中止" (pause, a check item, SetPaused through N2Click)
// and N3 "ｷｬﾝｾﾙ" (only closes the menu).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QMenu;
class TDesktop;
class TTrayIcon;
class TWindowTimer;

// The tip of the notification-area icon: "自動ﾊﾞｯｸｱｯﾌﾟ:<set>(<minutes>分毎)",
// within 127 bytes; a longer set name is cut at a character boundary and
// ends in "...".
std::string AutoBackupTip(std::string_view setName, int64_t minutes);

enum class TAutoBackupState {
    Off,      // the timer is off
    Waiting,  // the timer counts down to the next run
    Running,  // a run the timer started goes on; the timer is off
    Paused,   // "中止" chosen: the timer is off until it is chosen again
};

// What the window does after MoveToTray.
enum class TTrayMove {
    Hide,             // the icon stands for the window now
    MinimiseAndTell,  // the desktop has no notification area: minimise, and say why
    Minimise,         // likewise, already said once
};

class TAutoBackup {
public:
    // `onTick` runs at each tick of the timer; `onTakeBack` when N1 is chosen.
    TAutoBackup(TDesktop& desktop, std::function<void()> onTick, std::function<void()> onTakeBack);
    ~TAutoBackup();
    TAutoBackup(const TAutoBackup&) = delete;
    TAutoBackup& operator=(const TAutoBackup&) = delete;

    TAutoBackupState State() const { return state_; }
    // A run the timer started goes on (no beep; failures notify when out of sight).
    bool TimerRun() const { return state_ == TAutoBackupState::Running; }
    bool InNotificationArea() const { return inTray_; }

    // The interval in minutes; a running countdown starts anew.
    void SetMinutes(int64_t minutes);
    // The check box checked: the first tick comes one full interval later.
    void SwitchOn(int64_t minutes);
    // On with the interval the timer holds (the one-shot start).
    void Start();
    void SwitchOff();

    void BeginRun();
    void EndRun();

    TTrayMove MoveToTray(const std::string& tip);
    // The icon goes and the pause ends; true when backups go on, which the
    // check box must show.
    bool TakeBack();
    void SetPaused(bool paused);
    // The window closes: off, and the icon gone.
    void Close();

    // The handlers of the icon's left click (the menu at the cursor) and of N2.
    void TrayIconMessage();
    void N2Click();

    QMenu& TaskBarPopupMenu() { return *menu_; }
    QAction* N1() const { return n1_; }
    QAction* N2() const { return n2_; }
    QAction* N3() const { return n3_; }

private:
    bool PauseChosen() const;
    // The state now, or while a run goes on the one it ends in.
    TAutoBackupState& Settled();
    // The timer, N2's check and the icon's picture as the state says.
    void Show();

    std::unique_ptr<TWindowTimer> timer_;
    std::unique_ptr<TTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    QAction* n1_ = nullptr;
    QAction* n2_ = nullptr;
    QAction* n3_ = nullptr;
    TAutoBackupState state_ = TAutoBackupState::Off;
    // During a run: the state it ends in.
    TAutoBackupState afterRun_ = TAutoBackupState::Waiting;
    bool inTray_ = false;
    bool lackOfTrayTold_ = false;
};
