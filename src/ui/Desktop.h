// What the main window takes from the desktop besides boxes and dialogs: its
// window timer, its notification-area icon and the desktop notifications.
// The window asks for them here, so tests hand it fakes they drive by hand.
#pragma once

#include "ui/DesktopNotifications.h"
#include "ui/TrayIcon.h"
#include "ui/WindowTimer.h"

#include <memory>

class TDesktop {
public:
    virtual ~TDesktop() = default;
    virtual std::unique_ptr<TWindowTimer> MakeTimer() = 0;
    virtual std::unique_ptr<TTrayIcon> MakeTrayIcon() = 0;
    virtual TDesktopNotifications& Notifications() = 0;
};

// The real ones. The session bus is reached only when a first notification
// is sent.
class TQtDesktop : public TDesktop {
public:
    TQtDesktop();
    ~TQtDesktop() override;

    std::unique_ptr<TWindowTimer> MakeTimer() override;
    std::unique_ptr<TTrayIcon> MakeTrayIcon() override;
    TDesktopNotifications& Notifications() override;

private:
    std::unique_ptr<TDesktopNotifications> notifications_;
};
