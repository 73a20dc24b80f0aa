#include "platform/linux/desktop/DBusNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace vimbra {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Messages kept while the service's answer is awaited; more are dropped.
constexpr std::size_t kMaxWaiting = 8;
} // namespace

DBusNotifications::DBusNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DBusNotifications::notify(const QString& summary, const QString& body) {
    if (!bus_.isConnected())
        return;
    switch (markup_) {
    case Markup::Yes:
    case Markup::No:
        send(summary, body);
        return;
    case Markup::Unknown:
        askCapabilities();
        [[fallthrough]];
    case Markup::Asking:
        if (waiting_.size() < kMaxWaiting)
            waiting_.emplace_back(summary, body);
        return;
    }
}

void DBusNotifications::askCapabilities() {
    markup_ = Markup::Asking;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                auto waiting = std::move(waiting_);
                waiting_.clear();
                if (reply.isError()) {
                    // No service now: these are dropped, and the next message asks again.
                    markup_ = Markup::Unknown;
                    return;
                }
                markup_ = reply.value().contains(QStringLiteral("body-markup")) ? Markup::Yes
                                                                                : Markup::No;
                for (const auto& [summary, body] : waiting)
                    send(summary, body);
            });
}

void DBusNotifications::send(const QString& summary, const QString& body) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vimbra-uploader"));
    m << QStringLiteral("Vimbra Uploader") << 0u << QStringLiteral("vimbra-uploader") << summary
      << (markup_ == Markup::Yes ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    bus_.send(m); // the answer (the notification's number) is not needed
}

} // namespace vimbra
