#include "platform/linux/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QRandomGenerator>

#include <utility>

namespace vimbra {

namespace {

constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

QString NewToken() {
    // Unique among this program's requests, and not guessable by others on the bus.
    return QStringLiteral("vimbra%1")
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

QString PortalRequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

PortalAnswer::Outcome PortalErrorOutcome(const QString& errorName) {
    static const char* const missing[] = {"org.freedesktop.DBus.Error.ServiceUnknown",
                                          "org.freedesktop.DBus.Error.NameHasNoOwner",
                                          "org.freedesktop.DBus.Error.UnknownMethod",
                                          "org.freedesktop.DBus.Error.UnknownInterface",
                                          "org.freedesktop.DBus.Error.UnknownObject",
                                          "org.freedesktop.DBus.Error.Spawn.ChildExited",
                                          "org.freedesktop.DBus.Error.Spawn.ExecFailed"};
    for (const char* name : missing)
        if (errorName == QLatin1String(name))
            return PortalAnswer::Outcome::NoPortal;
    return PortalAnswer::Outcome::Failed;
}

PortalRequest::PortalRequest(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {
    owner_.setConnection(bus_);
    owner_.addWatchedService(service_);
    owner_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    // A portal started by the call itself comes onto the bus (no old owner): that is no loss.
    // One that goes, or is replaced by another that never heard of the request, answers nothing.
    connect(&owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                if (waiting_ && !oldOwner.isEmpty())
                    finish({PortalAnswer::Outcome::Failed,
                            {},
                            QStringLiteral("the desktop portal left the session bus before it "
                                           "answered")});
            });
}

PortalRequest::~PortalRequest() {
    cancel();
    stopListening();
}

bool PortalRequest::listen(const QString& path) {
    if (path == path_)
        return true;
    stopListening();
    // Only the portal's answers count: the match names its service, which the bus resolves to
    // the one program that owns it.
    if (!bus_.connect(service_, path, QString::fromLatin1(kRequestInterface),
                      QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage))))
        return false;
    path_ = path;
    return true;
}

void PortalRequest::stopListening() {
    if (path_.isEmpty())
        return;
    bus_.disconnect(service_, path_, QString::fromLatin1(kRequestInterface),
                    QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
    path_.clear();
}

PortalAnswer PortalRequest::call(const QString& interface, const QString& method,
                                 const QVariantList& args, QVariantMap options) {
    if (!bus_.isConnected())
        return {PortalAnswer::Outcome::NoPortal, {}, QStringLiteral("there is no session bus")};
    const QString token = NewToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Listened for before the call, so that an answer given at once is not missed.
    if (!listen(PortalRequestPath(bus_, token)))
        return {PortalAnswer::Outcome::Failed, {}, bus_.lastError().message()};

    QDBusMessage message = QDBusMessage::createMethodCall(
        service_, QString::fromLatin1(kPortalPath), interface, method);
    QVariantList arguments = args;
    arguments << options;
    message.setArguments(arguments);
    // The call itself is answered at once; the answer to the request comes when the desktop (and
    // maybe the user) is done, and is waited for without a time limit.
    QDBusPendingCallWatcher watcher(bus_.asyncCall(message));
    connect(&watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        if (done_)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            finish({PortalErrorOutcome(error.name()), {}, error.message()});
            return;
        }
        // Older portals name the request object themselves.
        const QString handle = reply.value().path();
        if (!handle.isEmpty() && !listen(handle))
            finish({PortalAnswer::Outcome::Failed, {}, bus_.lastError().message()});
    });
    waiting_ = true;
    done_ = false;
    Q_EMIT sent();
    QEventLoop loop;
    loop_ = &loop;
    if (!done_)
        loop.exec();
    loop_ = nullptr;
    if (!done_) {
        // The loop was ended from outside: the application quits. The desktop's dialog must not
        // outlive the program, so it is closed before the program goes on to its end.
        closeRequest(true);
        finish({PortalAnswer::Outcome::Cancelled, {}, {}});
    }
    waiting_ = false;
    stopListening();
    return answer_;
}

void PortalRequest::onResponse(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (message.signature() != QLatin1String("ua{sv}") || arguments.size() != 2) {
        finish({PortalAnswer::Outcome::Failed,
                {},
                QStringLiteral("the desktop portal answered in a form it does not use (%1)")
                    .arg(message.signature().isEmpty() ? QStringLiteral("no values")
                                                       : message.signature())});
        return;
    }
    const uint code = arguments.at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    switch (code) {
    case 0:
        finish({PortalAnswer::Outcome::Success, results, {}});
        break;
    case 1:
        finish({PortalAnswer::Outcome::Cancelled, results, {}});
        break;
    default:
        finish({PortalAnswer::Outcome::Refused, results, {}});
        break;
    }
}

void PortalRequest::cancel() {
    if (!waiting_ || done_)
        return;
    closeRequest(false);
    finish({PortalAnswer::Outcome::Cancelled, {}, {}});
}

void PortalRequest::closeRequest(bool wait) {
    if (path_.isEmpty())
        return;
    const QDBusMessage close = QDBusMessage::createMethodCall(
        service_, path_, QString::fromLatin1(kRequestInterface), QStringLiteral("Close"));
    if (!wait) {
        bus_.asyncCall(close);
        return;
    }
    // Briefly: a portal that does not answer must not hold up the program's end.
    bus_.call(close, QDBus::Block, 1000);
}

void PortalRequest::finish(PortalAnswer answer) {
    if (done_)
        return;
    done_ = true;
    answer_ = std::move(answer);
    if (loop_ != nullptr)
        loop_->quit();
}

PortalAnswer PortalRequest::callDirect(const QDBusConnection& bus, const QString& service,
                                       const QString& interface, const QString& method,
                                       const QVariantList& args, const QString& path) {
    if (!bus.isConnected())
        return {PortalAnswer::Outcome::NoPortal, {}, QStringLiteral("there is no session bus")};
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path.isEmpty() ? QString::fromLatin1(kPortalPath) : path, interface, method);
    message.setArguments(args);
    // Waited for in a nested loop: the portal may first have to be started, and meanwhile our
    // windows keep drawing.
    QDBusPendingCallWatcher watcher(bus.asyncCall(message));
    if (!watcher.isFinished()) {
        QEventLoop wait;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {PortalErrorOutcome(reply.errorName()), {}, reply.errorMessage()};
    QVariantMap results;
    if (!reply.arguments().isEmpty())
        results.insert(QStringLiteral("reply"), reply.arguments().constFirst());
    return {PortalAnswer::Outcome::Success, results, {}};
}

} // namespace vimbra
