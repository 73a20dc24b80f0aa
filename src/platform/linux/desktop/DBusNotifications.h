#pragma once
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

namespace vimbra {

// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Nothing waits for the service: its capabilities are asked once, without
// blocking, so that the body is escaped where the service reads markup; messages sent before
// the answer wait for it. Without a bus or a service, messages are dropped.
class DBusNotifications final : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    explicit DBusNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);
    void notify(const QString& summary, const QString& body) override;

private:
    void askCapabilities();
    void send(const QString& summary, const QString& body);

    QDBusConnection bus_;
    enum class Markup { Unknown, Asking, Yes, No };
    Markup markup_ = Markup::Unknown;
    std::vector<std::pair<QString, QString>> waiting_;
};

} // namespace vimbra
