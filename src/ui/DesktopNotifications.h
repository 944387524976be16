// Desktop notifications ("org.freedesktop.Notifications" on the session bus):
// how a window that is hidden in the notification area or minimised tells the
// user that something waits for them. Where no session bus or no
// notification service runs, nothing is shown and nothing is reported: the
// window's own boxes stay the one sure way.
#pragma once

#include <memory>
#include <string>

class QDBusConnection;

class TDesktopNotifications {
public:
    virtual ~TDesktopNotifications() = default;
    // Shift-JIS texts. True when the notification was handed to a bus.
    virtual bool Notify(const std::string& summary, const std::string& body) = 0;
};

class TDBusNotifications : public TDesktopNotifications {
public:
    // The session bus of the desktop.
    TDBusNotifications();
    // Another bus (tests run their own).
    explicit TDBusNotifications(const QDBusConnection& bus);
    ~TDBusNotifications() override;

    bool Notify(const std::string& summary, const std::string& body) override;

private:
    std::unique_ptr<QDBusConnection> bus_;
};
