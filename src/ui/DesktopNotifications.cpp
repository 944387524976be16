#include "ui/DesktopNotifications.h"

#include "ui/WidgetText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr int kExpireAfterMs = 30000;

}  // namespace

TDBusNotifications::TDBusNotifications() : TDBusNotifications(QDBusConnection::sessionBus()) {}

TDBusNotifications::TDBusNotifications(const QDBusConnection& bus) : bus_(std::make_unique<QDBusConnection>(bus)) {}

TDBusNotifications::~TDBusNotifications() = default;

bool TDBusNotifications::Notify(const std::string& summary, const std::string& body) {
    if (!bus_->isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The body may be read as markup: a path with "&" or "<" must stay text.
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("SORVANE") << 0u << QStringLiteral("dialog-error") << ToQString(summary)
         << ToQString(body).toHtmlEscaped() << QStringList() << QVariantMap() << kExpireAfterMs;
    // No one waits for the answer: a bus without the service answers with an
    // error that nobody needs to read.
    call.setAutoStartService(true);
    return bus_->send(call);
}
