/*
 * Makes a new timer or tray icon at each call, but keeps one notifications object, created on
 * first use and owned here.
 */
#include "ui/Desktop.h"

TQtDesktop::TQtDesktop() = default;

TQtDesktop::~TQtDesktop() = default;

std::unique_ptr<TWindowTimer> TQtDesktop::MakeTimer() { return std::make_unique<TQtWindowTimer>(); }

std::unique_ptr<TTrayIcon> TQtDesktop::MakeTrayIcon() { return std::make_unique<TQtTrayIcon>(); }

TDesktopNotifications& TQtDesktop::Notifications() {
    if (!notifications_) notifications_ = std::make_unique<TDBusNotifications>();
    return *notifications_;
}
