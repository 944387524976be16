// The desktop of the main window as tests see it: a timer that ticks only
// when the test says so, a notification-area icon that records what it shows,
// and notifications that are recorded instead of sent. Whether a notification
// area exists is answered from a queue, as the services answer their boxes.
#pragma once

#include "ui/Desktop.h"

#include <deque>
#include <string>
#include <vector>

class TFakeTimer : public TWindowTimer {
public:
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override;
    int Interval() const override { return interval_; }
    void SetInterval(int milliseconds) override;

    // One tick, as the real timer would give it now: none when it is off or
    // its interval is 0 or less. True when it ticked.
    bool Tick();
    // How often the countdown started from the beginning (switched on, or a
    // new interval while on).
    int Starts = 0;

private:
    bool enabled_ = false;
    int interval_ = 1000;
};

class TFakeTrayIcon : public TTrayIcon {
public:
    explicit TFakeTrayIcon(std::deque<bool>& available) : available_(available) {}

    bool IsAvailable() override;
    void Show() override { Shown = true; }
    void Hide() override { Shown = false; }
    void SetPicture(TTrayPicture picture) override { Picture = picture; }
    void SetTip(const std::string& tip) override { Tip = tip; }

    bool Shown = false;
    TTrayPicture Picture = TTrayPicture::Program;
    std::string Tip;  // Shift-JIS

private:
    std::deque<bool>& available_;
};

struct TShownNotification {
    std::string Summary;  // Shift-JIS
    std::string Body;
};

class TFakeDesktop : public TDesktop, public TDesktopNotifications {
public:
    std::unique_ptr<TWindowTimer> MakeTimer() override;
    std::unique_ptr<TTrayIcon> MakeTrayIcon() override;
    TDesktopNotifications& Notifications() override { return *this; }
    bool Notify(const std::string& summary, const std::string& body) override;

    // The last ones made; the window owns them.
    TFakeTimer* Timer = nullptr;
    TFakeTrayIcon* Tray = nullptr;
    std::deque<bool> TrayAvailable;  // true when empty
    std::vector<TShownNotification> Sent;
};
