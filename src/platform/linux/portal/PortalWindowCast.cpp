#include "platform/linux/portal/PortalWindowCast.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <fcntl.h>

#include <optional>
#include <utility>

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

constexpr uint kSourceWindow = 2;
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;

const char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// A session of the portal, closed when it goes: the desktop stops sharing the window (and
// takes down its sharing indicator) once the picture is in, or when anything failed first.
class CastSession {
public:
    CastSession(QDBusConnection bus, QString service, QString path)
        : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)) {}
    ~CastSession() {
        bus_.send(QDBusMessage::createMethodCall(service_, path_,
                                                 QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
    }
    CastSession(const CastSession&) = delete;
    CastSession& operator=(const CastSession&) = delete;
    QDBusObjectPath path() const { return QDBusObjectPath(path_); }

private:
    QDBusConnection bus_;
    QString service_;
    QString path_;
};

QString NoPortalReason() {
    return S("sharing a window needs the desktop portal: install ") + S(kPortalPackages);
}

QString NotSharedReason() {
    return S("this desktop does not share single windows with programs");
}

// Sets the failure for an answer that is not Success; false when it is.
bool Failed(const PortalAnswer& answer, GrabFailure& failure) {
    using Outcome = PortalAnswer::Outcome;
    switch (answer.outcome) {
    case Outcome::Success:
        return false;
    case Outcome::Cancelled:
        failure.cancelled = true;
        break;
    case Outcome::Refused:
        failure.reason = S("the desktop refused to share the window");
        break;
    case Outcome::NoPortal:
        failure.reason = NoPortalReason();
        break;
    case Outcome::Failed:
        failure.reason = S("the desktop's screen sharing failed: ") + answer.error;
        break;
    }
    return true;
}

std::optional<QList<CastStream>> Streams(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(ua{sv})"))
        return std::nullopt;
    QList<CastStream> streams;
    argument >> streams;
    return streams;
}

QString NewSessionToken() {
    return QStringLiteral("vimbracast%1")
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// The session's object path as the portal names it, for a portal that does not say.
QString SessionPath(const QDBusConnection& bus, const QString& token) {
    QString path = PortalRequestPath(bus, token);
    path.replace(QStringLiteral("/request/"), QStringLiteral("/session/"));
    return path;
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const CastStream& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, CastStream& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

QDBusPendingCall AskScreenCastProperties(const QDBusConnection& bus, const QString& service) {
    QDBusMessage ask = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPortalPath),
                                                      QString::fromLatin1(kPropertiesInterface),
                                                      QStringLiteral("GetAll"));
    ask << QString::fromLatin1(kScreenCastInterface);
    return bus.asyncCall(ask);
}

bool SharesWindows(const QVariantMap& properties) {
    return (properties.value(QStringLiteral("AvailableSourceTypes")).toUInt() & kSourceWindow) != 0;
}

PortalWindowCast::PortalWindowCast(QDBusConnection bus, std::unique_ptr<StreamFrameReader> reader,
                                   QString service)
    : bus_(std::move(bus)), reader_(std::move(reader)), service_(std::move(service)) {}

PortalAnswer PortalWindowCast::request(const QString& method, const QVariantList& args,
                                       const QVariantMap& options) {
    if (cancelled_)
        return {PortalAnswer::Outcome::Cancelled, {}, {}};
    PortalRequest call(bus_, service_);
    pending_ = &call;
    PortalAnswer answer =
        call.call(QString::fromLatin1(kScreenCastInterface), method, args, options);
    pending_.clear();
    return answer;
}

void PortalWindowCast::cancel() {
    if (!busy_)
        return;
    cancelled_ = true;
    if (pending_)
        pending_->cancel();
}

QImage PortalWindowCast::chooseWindow(GrabFailure& failure) {
    failure = {};
    if (busy_) {
        failure.cancelled = true;
        return {};
    }
    busy_ = true;
    cancelled_ = false;
    const auto done = qScopeGuard([this] { busy_ = false; });
    const QString cast = QString::fromLatin1(kScreenCastInterface);

    // What this desktop shares: a portal without window sharing never shows its chooser.
    const PortalAnswer asked =
        PortalRequest::callDirect(bus_, service_, QString::fromLatin1(kPropertiesInterface),
                                  QStringLiteral("GetAll"), {cast});
    if (asked.outcome != PortalAnswer::Outcome::Success) {
        // Asked for, a portal that can be started has been: one that is not there now is none.
        const bool running =
            bus_.interface() != nullptr && bus_.interface()->isServiceRegistered(service_).value();
        failure.reason = running ? NotSharedReason() : NoPortalReason();
        return {};
    }
    const QVariantMap properties =
        qdbus_cast<QVariantMap>(asked.results.value(QStringLiteral("reply")));
    if (!SharesWindows(properties)) {
        failure.reason = NotSharedReason();
        return {};
    }

    const QString token = NewSessionToken();
    const PortalAnswer created = request(QStringLiteral("CreateSession"), {},
                                         {{QStringLiteral("session_handle_token"), token}});
    if (Failed(created, failure))
        return {};
    QString handle = created.results.value(QStringLiteral("session_handle")).toString();
    if (handle.isEmpty())
        handle = SessionPath(bus_, token);
    const CastSession session(bus_, service_, handle);

    QVariantMap sources{{QStringLiteral("types"), kSourceWindow},
                        {QStringLiteral("multiple"), false}};
    // The window as it is, without the pointer over it where the desktop can leave it out.
    const uint cursors = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    if ((cursors & kCursorHidden) != 0)
        sources.insert(QStringLiteral("cursor_mode"), kCursorHidden);
    else if ((cursors & kCursorEmbedded) != 0)
        sources.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    // Nothing of the choice is kept for later sessions (known from version 4 on).
    if (properties.value(QStringLiteral("version")).toUInt() >= 4)
        sources.insert(QStringLiteral("persist_mode"), 0U);
    if (Failed(request(QStringLiteral("SelectSources"), {QVariant::fromValue(session.path())},
                       sources),
               failure))
        return {};

    // The desktop's chooser: the user takes as long as they like.
    const PortalAnswer started =
        request(QStringLiteral("Start"), {QVariant::fromValue(session.path()), QString()}, {});
    if (Failed(started, failure))
        return {};
    const std::optional<QList<CastStream>> streams =
        Streams(started.results.value(QStringLiteral("streams")));
    if (!streams || streams->isEmpty()) {
        failure.reason = S("the desktop shared no window");
        return {};
    }

    const PortalAnswer opened =
        PortalRequest::callDirect(bus_, service_, cast, QStringLiteral("OpenPipeWireRemote"),
                                  {QVariant::fromValue(session.path()), QVariantMap()});
    if (Failed(opened, failure))
        return {};
    const auto remote =
        qvariant_cast<QDBusUnixFileDescriptor>(opened.results.value(QStringLiteral("reply")));
    UniqueFd fd(remote.isValid() ? ::fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1);
    if (!fd.valid()) {
        failure.reason = S("the desktop gave no connection to the shared window");
        return {};
    }

    QString error;
    QImage picture = reader_->readFrame(std::move(fd), streams->constFirst().node, error);
    if (cancelled_) {
        failure = {};
        failure.cancelled = true;
        return {};
    }
    if (picture.isNull())
        failure.reason = error.isEmpty() ? S("the desktop sent no picture of the window") : error;
    return picture;
}

} // namespace vimbra
