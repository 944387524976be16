/*
 * Carries the tray interface over to a QSystemTrayIcon: calls go straight to icon_, and a left
 * click comes back through OnLeftClick. The handler is looked up at each click, so it may be set
 * after construction.
 */
#include "ui/TrayIcon.h"

#include "ui/Pictures.h"
#include "ui/WidgetText.h"

#include <QSystemTrayIcon>

namespace {

QIcon IconOf(TTrayPicture picture) {
    switch (picture) {
        case TTrayPicture::Work:
            return QIcon(WorkPicture(32));
        case TTrayPicture::Stop:
            return QIcon(StopPicture(32));
        case TTrayPicture::Program:
            break;
    }
    // Program arrives here by its break, so a picture without a case of its own would show the
    // program icon too.
    return ProgramIcon();
}

}  // namespace

TQtTrayIcon::TQtTrayIcon() : icon_(std::make_unique<QSystemTrayIcon>()) {
    icon_->setIcon(IconOf(TTrayPicture::Program));
    // Trigger is the left button (pressed, or the item activated); the right
    // button reports Context, which opens nothing here.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && OnLeftClick) OnLeftClick();
    });
}

// Defined here because the unique_ptr needs the complete QSystemTrayIcon to delete it.
TQtTrayIcon::~TQtTrayIcon() = default;

bool TQtTrayIcon::IsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TQtTrayIcon::Show() { icon_->show(); }

void TQtTrayIcon::Hide() { icon_->hide(); }

void TQtTrayIcon::SetPicture(TTrayPicture picture) { icon_->setIcon(IconOf(picture)); }

void TQtTrayIcon::SetTip(const std::string& tip) { icon_->setToolTip(ToQString(tip)); }
