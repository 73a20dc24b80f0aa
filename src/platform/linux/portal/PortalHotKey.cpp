#include "platform/linux/portal/PortalHotKey.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QtDebug>

namespace vimbra {

namespace {

// What the F11 button tells the user where the desktop lets no program take a key: to bind a
// shortcut of the desktop to the capture command.
QString DesktopShortcutHint() {
    return QStringLiteral(
        "This desktop lets no program take F11: bind a keyboard shortcut in the desktop's "
        "settings to the command \"vimbra-send --active\", which captures the active window.");
}

constexpr char kSessionInterface[] = "org.freedesktop.portal.Session";
// How long reading the portal's version may take: the bus may have to start the portal.
constexpr int kVersionTimeoutMs = 5000;

QString SessionPath(const QVariant& handle) {
    // Named as a string by the interface, sent as an object path by some desktops.
    if (handle.canConvert<QDBusObjectPath>())
        return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void RegisterPortalShortcutTypes() {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalHotKey::PortalHotKey(QDBusConnection bus, QString service, QObject* parent)
    : GlobalHotKey(parent), bus_(std::move(bus)), service_(std::move(service)) {
    RegisterPortalShortcutTypes();
    // Every session's presses come as one signal; onActivated keeps ours.
    bus_.connect(service_, QString::fromLatin1(kPortalPath), QString::fromLatin1(kInterface),
                 QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
}

PortalHotKey::~PortalHotKey() {
    bus_.disconnect(service_, QString::fromLatin1(kPortalPath), QString::fromLatin1(kInterface),
                    QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    if (!session_.isEmpty())
        bus_.asyncCall(QDBusMessage::createMethodCall(
            service_, session_, QString::fromLatin1(kSessionInterface), QStringLiteral("Close")));
    forgetSession();
}

bool PortalHotKey::offered(const QDBusConnection& bus, const QString& service) {
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QStringLiteral("version");
    // Events go on meanwhile: the portal may be served by this process's own thread (tests).
    const QDBusMessage reply = bus.call(get, QDBus::BlockWithGui, kVersionTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt() >= 1;
}

QString PortalHotKey::bindHint() const {
    if (!offered_)
        offered_ = offered(bus_, service_);
    return *offered_ ? QString() : DesktopShortcutHint();
}

bool PortalHotKey::grabF11() {
    if (!bindHint().isEmpty())
        return false;
    if (!bound_ && !bind())
        return false;
    armed_ = true;
    return true;
}

bool PortalHotKey::releaseF11() {
    armed_ = false;
    return true;
}

bool PortalHotKey::bind() {
    PortalShortcut shortcut;
    shortcut.id = QString::fromLatin1(kShortcutId);
    shortcut.properties.insert(QStringLiteral("description"),
                               QStringLiteral("Capture active window"));
    shortcut.properties.insert(QStringLiteral("preferred_trigger"), QStringLiteral("F11"));
    const QList<PortalShortcut> shortcuts{shortcut};
    if (session_.isEmpty()) {
        PortalRequest create(bus_, service_);
        QVariantMap options;
        // The same token at every start: KDE keeps a session's key binding under its token for
        // the rest of the login, and delivers the key only to a session of that token, so a
        // restarted program with a new one would never hear F11 again.
        options.insert(QStringLiteral("session_handle_token"), QString::fromLatin1(kSessionToken));
        // KDE binds only the shortcuts that come with the session; others take them from
        // BindShortcuts below.
        options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
        const PortalAnswer answer = create.call(QString::fromLatin1(kInterface),
                                                QStringLiteral("CreateSession"), {}, options);
        const QString session = SessionPath(answer.results.value(QStringLiteral("session_handle")));
        if (answer.outcome != PortalAnswer::Outcome::Success || session.isEmpty()) {
            qWarning("No global shortcuts session: %s", qPrintable(answer.error));
            return false;
        }
        session_ = session;
        bus_.connect(service_, session_, QString::fromLatin1(kSessionInterface),
                     QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
    }
    PortalRequest request(bus_, service_);
    const PortalAnswer answer = request.call(
        QString::fromLatin1(kInterface), QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
        {});
    bound_ = answer.outcome == PortalAnswer::Outcome::Success;
    if (!bound_)
        qWarning("The global shortcut was not bound: %s", qPrintable(answer.error));
    return bound_;
}

// Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
void PortalHotKey::onActivated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || !armed_ || !bound_)
        return;
    if (SessionPath(arguments.at(0)) == session_ &&
        arguments.at(1).toString() == QLatin1String(kShortcutId))
        Q_EMIT pressed();
}

void PortalHotKey::onSessionClosed(const QVariantMap& /*details*/) {
    // The desktop ended the session: the next grab binds anew.
    forgetSession();
}

void PortalHotKey::forgetSession() {
    if (!session_.isEmpty())
        bus_.disconnect(service_, session_, QString::fromLatin1(kSessionInterface),
                        QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
    session_.clear();
    bound_ = false;
}

} // namespace vimbra
