#pragma once
// Fakes of the screen, the mouse's device pixels and the F11 key, for tests of the captures: a
// scripted desktop whose pixels, windows and monitors a test sets, and that records what was
// grabbed and when.
#include "platform/GlobalHotKey.h"
#include "platform/PointerPixels.h"
#include "platform/ScreenGrabber.h"

#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vimbra::fake {

class FakeScreenGrabber final : public ScreenGrabber {
public:
    bool isAvailable = true;
    QString reason = QStringLiteral("this desktop session gives no access to the screen");
    QRect virtualRect{0, 0, 1280, 1024};
    QRect primaryRect{0, 0, 1280, 1024};
    // What the virtual desktop shows (virtualRect's size); grey when null.
    QImage desktop;
    bool failGrabs = false; // every grab gives a null image
    NativeWindow active = 0;
    NativeWindow desktopId = 1;
    struct Window {
        QString title;
        QImage picture; // with its frame; a null image for a window without area
    };
    std::map<NativeWindow, Window> windows;

    // What happened, in order.
    std::vector<QRect> screenGrabs;
    std::vector<NativeWindow> windowGrabs;
    std::vector<NativeWindow> activated;
    std::vector<bool> parkedAtGrab; // whether one of our windows was parked at each grab
    int parks = 0;
    int unparks = 0;
    bool parked = false;
    // Runs at every grab, before the picture is taken.
    std::function<void()> onGrab;
    // Where set, a grab waits in a nested event loop, as for the desktop's dialog, until cancel()
    // (it then gives nothing, as cancelled).
    bool grabsWait = false;
    bool waiting = false;
    // Runs from inside such a wait, once it has begun.
    std::function<void()> whileWaiting;
    int cancels = 0;
    void cancel() override {
        ++cancels;
        if (wait_ != nullptr) {
            cancelled_ = true;
            wait_->quit();
        }
    }
    GrabFailure lastFailure() const override { return failure_; }

    bool available() const override { return isAvailable; }
    QString unavailableReason() const override { return isAvailable ? QString() : reason; }
    QRect virtualDesktop() const override { return virtualRect; }
    QRect primaryMonitor() const override { return primaryRect; }
    QImage grabScreen(const QRect& rect) override {
        screenGrabs.push_back(rect);
        noteGrab();
        if (!waitForTheDesktop())
            return {};
        if (failGrabs || rect.isEmpty())
            return {};
        if (desktop.isNull()) {
            QImage img(rect.size(), QImage::Format_RGB32);
            img.fill(QColor(128, 128, 128));
            return img;
        }
        return desktop.copy(rect.translated(-virtualRect.topLeft()));
    }
    NativeWindow activeWindow() const override { return active; }
    NativeWindow desktopWindow() const override { return desktopId; }
    void activateWindow(NativeWindow window) override {
        activated.push_back(window);
        active = window;
    }
    QString windowTitle(NativeWindow window) const override {
        const auto it = windows.find(window);
        return it == windows.end() ? QString() : it->second.title.left(254);
    }
    QImage grabWindow(NativeWindow window) override {
        windowGrabs.push_back(window);
        noteGrab();
        if (!waitForTheDesktop())
            return {};
        const auto it = windows.find(window);
        if (failGrabs || it == windows.end())
            return {};
        return it->second.picture;
    }
    // Parking hides the window meanwhile, as on X11.
    bool hideParked = false;
    void park(QWidget* window) override {
        ++parks;
        parked = true;
        if (hideParked && window != nullptr)
            window->hide();
    }
    void unpark(QWidget* window) override {
        ++unparks;
        parked = false;
        if (hideParked && window != nullptr)
            window->show();
    }

private:
    // False when the wait was cancelled.
    bool waitForTheDesktop() {
        failure_ = {};
        if (!grabsWait)
            return true;
        QEventLoop loop;
        wait_ = &loop;
        waiting = true;
        if (whileWaiting)
            QTimer::singleShot(0, &loop, whileWaiting);
        // Nobody ends it: a test fails on what it finds then rather than hanging.
        QTimer::singleShot(10000, &loop, [this] { cancel(); });
        loop.exec();
        waiting = false;
        wait_ = nullptr;
        failure_.cancelled = std::exchange(cancelled_, false);
        return !failure_.cancelled;
    }
    QEventLoop* wait_ = nullptr;
    bool cancelled_ = false;
    GrabFailure failure_;
    void noteGrab() {
        parkedAtGrab.push_back(parked);
        if (onGrab)
            onGrab();
    }
};

// The window system's report of the mouse events, as a test sets it: every event is on `pixel`
// (counted from the window's corner), or none is known.
class FakePointerPixels final : public PointerPixels {
public:
    std::optional<QPoint> pixel;
    std::optional<QPoint> pixelOf(const QWidget&, const QMouseEvent&) override { return pixel; }
};

class FakeGlobalHotKey final : public GlobalHotKey {
    Q_OBJECT
public:
    using GlobalHotKey::GlobalHotKey;
    bool refuseGrab = false;    // another program holds F11
    bool refuseRelease = false; // giving it back fails
    bool held = false;
    int grabs = 0;
    int releases = 0;
    bool grabF11() override {
        ++grabs;
        held = !refuseGrab;
        return held;
    }
    bool releaseF11() override {
        ++releases;
        if (refuseRelease)
            return false;
        held = false;
        return true;
    }
    // F11 pressed somewhere on the desktop: it reaches us only while we hold it.
    void press() {
        if (held)
            Q_EMIT pressed();
    }
};

} // namespace vimbra::fake
