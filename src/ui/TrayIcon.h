// The icon that stands for the main window in the notification area. It has
// no context menu of its own: the window pops its menu up on a left click
// (OnLeftClick), and a right click does nothing. The tip is a Shift-JIS text.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QSystemTrayIcon;

enum class TTrayPicture { Program, Work, Stop };

class TTrayIcon {
public:
    virtual ~TTrayIcon() = default;

    // Whether the desktop has a notification area to show the icon in.
    virtual bool IsAvailable() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetPicture(TTrayPicture picture) = 0;
    virtual void SetTip(const std::string& tip) = 0;

    std::function<void()> OnLeftClick;
};

// QSystemTrayIcon: a StatusNotifierItem where a watcher runs on the session
// bus, an XEmbed icon in the system tray otherwise.
class TQtTrayIcon : public TTrayIcon {
public:
    TQtTrayIcon();
    ~TQtTrayIcon() override;

    bool IsAvailable() override;
    void Show() override;
    void Hide() override;
    void SetPicture(TTrayPicture picture) override;
    void SetTip(const std::string& tip) override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};
