#pragma once
// One window's picture through the desktop's screencast portal: the desktop's own chooser asks
// the user which window to share, one frame of its stream is read, and the session is closed
// again at once, whatever happened on the way.
#include "platform/ScreenGrabber.h"
#include "platform/linux/portal/PortalRequest.h"

#include "platform/linux/portal/StreamFrameReader.h"
#include <QPointer>

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QMetaType>

#include <memory>

namespace vimbra {

inline constexpr char kScreenCastInterface[] = "org.freedesktop.portal.ScreenCast";

// One stream the desktop shares: its PipeWire node and what the portal says of it.
struct CastStream {
    quint32 node = 0;
    QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& argument, const CastStream& stream);
const QDBusArgument& operator>>(const QDBusArgument& argument, CastStream& stream);

// Asks for the screencast portal's properties (GetAll) without waiting for the answer: the
// portal is started on demand, which takes the desktop a while.
QDBusPendingCall AskScreenCastProperties(const QDBusConnection& bus, const QString& service);
// Whether those properties offer one window as a source.
bool SharesWindows(const QVariantMap& properties);

class PortalWindowCast {
public:
    PortalWindowCast(QDBusConnection bus, std::unique_ptr<StreamFrameReader> reader,
                     QString service = QString::fromLatin1(kPortalService));
    // Asks the user to choose a window in the desktop's dialog and returns one picture of it;
    // a null image when cancelled (failure.cancelled) or when it failed (failure.reason). The
    // chooser is not modal to our windows: asked again while it waits, it is not asked twice
    // (that call returns as cancelled).
    QImage chooseWindow(GrabFailure& failure);
    // Ends a chooseWindow() that waits for the desktop (its chooser open); it returns as
    // cancelled and the desktop's dialog is closed.
    void cancel();

private:
    // One request to the portal, which cancel() can end while it waits.
    PortalAnswer request(const QString& method, const QVariantList& args,
                         const QVariantMap& options);

    QDBusConnection bus_;
    std::unique_ptr<StreamFrameReader> reader_;
    QString service_;
    bool busy_ = false;
    bool cancelled_ = false;
    QPointer<PortalRequest> pending_;
};

} // namespace vimbra

Q_DECLARE_METATYPE(vimbra::CastStream)
