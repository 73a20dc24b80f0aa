#include "platform/linux/portal/PortalScreenGrabber.h"

#include "platform/ScreenFrameLayout.h"
#include "platform/linux/portal/PortalWindowCast.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace vimbra {

namespace {

// How long a hidden window may still be seen on a desktop that fades windows out.
constexpr int kGoneAfterMs = 300;

// How long to wait after hiding our window before the picture is asked for: no time where the
// desktop is known to take windows off the screen at once (sway), else the fade-out's time.
int GoneAfterMs() {
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return desktops.contains(QStringLiteral("sway"), Qt::CaseInsensitive) ? 0 : kGoneAfterMs;
}

QList<LogicalScreen> Screens() {
    QList<LogicalScreen> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << LogicalScreen{s->geometry(), s->devicePixelRatio()};
    return screens;
}

int PrimaryIndex() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int i = static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen()));
    return i < 0 ? 0 : i;
}

} // namespace

bool UsesDesktopPortal() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("wayland") && platform != QLatin1String("xcb"))
        return false; // offscreen and the like see no desktop at all
    if (platform == QLatin1String("wayland"))
        return true;
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

bool BusOffers(const QDBusConnection& bus, const QString& service) {
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    if (bus.interface()->isServiceRegistered(service).value())
        return true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusReply<QStringList> names = bus.call(ask);
    return names.isValid() && names.value().contains(service);
}

PortalScreenGrabber::PortalScreenGrabber(QDBusConnection bus, QString service)
    : bus_(bus), service_(service), portal_(BusOffers(bus, service)), shot_(bus, service),
      kwin_(bus) {}

bool PortalScreenGrabber::available() const {
    return portal_;
}

QString PortalScreenGrabber::unavailableReason() const {
    if (portal_)
        return {};
    return QStringLiteral("Screen captures on Wayland need the desktop portal: install ") +
           QString::fromUtf8(kPortalPackages);
}

QRect PortalScreenGrabber::virtualDesktop() const {
    return BoundingRect(DevicePlaces(Screens()));
}

QRect PortalScreenGrabber::primaryMonitor() const {
    const QList<QRect> places = DevicePlaces(Screens());
    return places.isEmpty() ? QRect() : places.value(PrimaryIndex());
}

QImage PortalScreenGrabber::take(bool interactive) {
    failure_ = {};
    PortalPicture picture = shot_.take(interactive);
    if (picture.outcome == PortalAnswer::Outcome::Success)
        return std::move(picture.image);
    failure_.cancelled = picture.outcome == PortalAnswer::Outcome::Cancelled;
    failure_.reason = picture.error;
    return {};
}

QImage PortalScreenGrabber::fromKWin(bool activeWindow) {
    if (!kwin_.worthAsking())
        return {};
    KWinShot shot = activeWindow ? kwin_.captureActiveWindow() : kwin_.captureWorkspace();
    if (shot.outcome != KWinShot::Outcome::Taken) {
        if (shot.outcome == KWinShot::Outcome::Failed)
            qWarning("KWin took no screenshot (%s); asking the desktop portal",
                     qPrintable(shot.error));
        return {};
    }
    if (activeWindow)
        activeTitle_ = shot.caption;
    return std::move(shot.image);
}

QString PortalScreenGrabber::windowTitle(NativeWindow window) const {
    return window == kActiveWindow ? activeTitle_.left(254) : QString();
}

QImage PortalScreenGrabber::grabScreen(const QRect& rect) {
    failure_ = {};
    QImage frame = fromKWin(false);
    if (frame.isNull())
        frame = take(false);
    if (frame.isNull())
        return {};
    const QList<LogicalScreen> screens = Screens();
    // Only the primary monitor: its part of the desktop's picture.
    if (screens.size() > 1 && rect == primaryMonitor()) {
        const QList<QRect> places = FramePlaces(screens, frame.size());
        return frame.copy(places.value(PrimaryIndex()));
    }
    return frame;
}

QImage PortalScreenGrabber::grabWindow(NativeWindow window) {
    failure_ = {};
    if (window == kActiveWindow) {
        activeTitle_.clear();
        QImage picture = fromKWin(true);
        // Else the user picks it in the desktop's dialog.
        return picture.isNull() ? take(true) : picture;
    }
    if (window == kDesktop) {
        QImage picture = fromKWin(false);
        return picture.isNull() ? take(false) : picture;
    }
    const auto it = chosen_.find(window);
    if (it == chosen_.end())
        return {};
    // A chosen window's picture is taken once.
    QImage picture = std::move(it->second);
    chosen_.erase(it);
    return picture;
}

NativeWindow PortalScreenGrabber::chooseWindow() {
    failure_ = {};
    if (!chooser_)
        return 0;
    QImage picture = chooser_(failure_);
    if (picture.isNull())
        return 0;
    chosen_.clear(); // only the latest choice is waited for
    const NativeWindow id = nextChosen_++;
    chosen_.emplace(id, std::move(picture));
    return id;
}

void PortalScreenGrabber::learnWindowSharing(std::function<void()> learned) {
    if (!chooser_ || !portal_)
        return;
    sharing_ = std::make_unique<QDBusPendingCallWatcher>(AskScreenCastProperties(bus_, service_));
    QObject::connect(sharing_.get(), &QDBusPendingCallWatcher::finished,
                     [this, learned = std::move(learned)](QDBusPendingCallWatcher* answer) {
                         const QDBusPendingReply<QVariantMap> reply = *answer;
                         sharesWindows_ = !reply.isError() && SharesWindows(reply.value());
                         if (learned)
                             learned();
                     });
}

void PortalScreenGrabber::park(QWidget* window) {
    // No program may move its window off the screen here: it is hidden until the picture has
    // been taken. The desktop tells no program when a hidden window has left the screen, and may
    // let it fade out first (GNOME does, for 150 ms), so the picture is asked for once that time
    // has passed; our other windows keep drawing meanwhile, and the hide reaches the desktop.
    // A window not on the screen (hidden in the tray, minimised, not shown yet) is not in the
    // picture: nothing to hide, nothing to wait for.
    if (window == nullptr || !window->isVisible() || window->isMinimized())
        return;
    parked_ = window;
    window->hide();
    QEventLoop settle;
    QTimer::singleShot(GoneAfterMs(), &settle, &QEventLoop::quit);
    settle.exec(QEventLoop::ExcludeUserInputEvents);
}

void PortalScreenGrabber::unpark(QWidget* window) {
    if (window == nullptr || parked_ != window)
        return;
    parked_.clear();
    window->show();
}

} // namespace vimbra
