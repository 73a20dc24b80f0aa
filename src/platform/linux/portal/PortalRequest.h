#pragma once
// One request to the desktop portal (org.freedesktop.portal.*): the call, then the answer that
// comes later as the Response signal of a request object. The caller waits in a nested event
// loop for as long as the desktop takes (it may ask the user first), with no time limit; the wait
// ends early when cancel() is called, when the portal leaves the bus (then no answer can come),
// on an answer of the wrong form, and when the application quits (the desktop's dialog is closed
// then too).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace vimbra {

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
// What to install where the portal is missing, as the user is told.
inline constexpr char kPortalPackages[] =
    "xdg-desktop-portal and this desktop's portal (xdg-desktop-portal-gnome, -kde or -wlr)";

struct PortalAnswer {
    enum class Outcome {
        Success,   // Response 0
        Cancelled, // Response 1, or cancel() here
        Refused,   // Response 2: the desktop ended the request (refused, or failed)
        NoPortal,  // nobody serves the portal or this interface of it
        Failed,    // the call itself failed
    };
    Outcome outcome = Outcome::Failed;
    QVariantMap results;
    QString error; // the bus's words for NoPortal and Failed
};

// The object path of a request made on `bus` with `token` (the portal's naming rule).
QString PortalRequestPath(const QDBusConnection& bus, const QString& token);

class PortalRequest final : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(QDBusConnection bus,
                           QString service = QString::fromLatin1(kPortalService));
    ~PortalRequest() override;

    // Calls interface.method(args..., options + handle_token) on the portal object and waits for
    // its answer. One call per object.
    PortalAnswer call(const QString& interface, const QString& method, const QVariantList& args,
                      QVariantMap options);
    // A plain method call (no request object), waited for in a nested event loop; NoPortal or
    // Failed on error, else Success with the reply's first value under "reply".
    static PortalAnswer callDirect(const QDBusConnection& bus, const QString& service,
                                   const QString& interface, const QString& method,
                                   const QVariantList& args, const QString& path = QString());

    // Ends a waiting call as Cancelled and asks the desktop to close its dialog.
    void cancel();
    bool waiting() const { return waiting_; }

Q_SIGNALS:
    // The call has been sent; the answer is awaited.
    void sent();

private Q_SLOTS:
    // Every Response of the request object, of any form: one of the wrong form ends the wait too.
    void onResponse(const QDBusMessage& message);

private:
    void finish(PortalAnswer answer);
    // Asks the desktop to close the request's dialog; waits for it to take that where `wait`.
    void closeRequest(bool wait);
    bool listen(const QString& path);
    void stopListening();

    QDBusConnection bus_;
    QString service_;
    QString path_; // the request object listened on
    bool waiting_ = false;
    bool done_ = false;
    PortalAnswer answer_;
    QEventLoop* loop_ = nullptr;
    QDBusServiceWatcher owner_; // the portal leaving the bus while the answer is awaited
};

// How a bus error reads as an answer: a missing service, object, interface or method is
// NoPortal; anything else Failed.
PortalAnswer::Outcome PortalErrorOutcome(const QString& errorName);

} // namespace vimbra
