#include "platform/linux/x11/X11ScreenGrabber.h"

#include "platform/DevicePixels.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11Monitors.h"
#include "platform/linux/x11/X11Properties.h"
#include "platform/linux/x11/X11ScreenImage.h"
#include "platform/linux/x11/X11ServerTime.h"
#include "platform/linux/x11/X11Settle.h"
#include "platform/linux/x11/X11Uncover.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace vimbra {

namespace {

using x11::Display;
using x11::Xid;

constexpr int kTitleLimit = 254; // characters of a title, as a 255-character buffer holds
constexpr std::chrono::milliseconds kRaiseWait{500};
constexpr std::chrono::milliseconds kUnmapWait{1000};
constexpr std::chrono::milliseconds kRepaintWait{600};
constexpr std::chrono::milliseconds kUncoverWait{500};

// A title from a WM_NAME text property in any of its encodings.
QString DecodeTextProperty(Display* display, XTextProperty& property) {
    if (property.value == nullptr || property.nitems == 0)
        return {};
    if (property.encoding == XA_STRING)
        return QString::fromLatin1(reinterpret_cast<const char*>(property.value),
                                   static_cast<qsizetype>(property.nitems));
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) < Success || list == nullptr)
        return {};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8(list[i]);
    XFreeStringList(list);
    return text;
}

QString Cut(QString title) {
    if (title.size() > kTitleLimit) {
        title.truncate(kTitleLimit);
        if (title.back().isHighSurrogate())
            title.chop(1); // never half a character
    }
    return title;
}

// The window with the manager's frame around it (_NET_FRAME_EXTENTS: left, right, top, bottom).
QRect FrameRect(Display* display, Xid window) {
    const QRect client = x11::RootGeometry(display, window);
    if (client.isNull())
        return {};
    const std::vector<long> extents =
        x11::Property32(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() < 4)
        return client;
    return client.adjusted(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]),
                           static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

// Whether a window that the window manager places (not an override-redirect one) lies above the
// top-level window and over its rectangle.
bool CoveredByManagedWindow(Display* display, Xid topLevel, const QRect& rect) {
    x11::ErrorTrap trap(display);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, x11::RootOf(display), &root, &parent, &children, &count) == 0)
        return false;
    const x11::XPtr<::Window> owner(children);
    const ::Window* begin = children;
    const ::Window* end = children + count;
    const ::Window* self = std::find(begin, end, static_cast<::Window>(topLevel));
    if (self == end)
        return false;
    for (const ::Window* above = self + 1; above != end; ++above) { // bottom to top
        XWindowAttributes attributes;
        std::memset(&attributes, 0, sizeof attributes);
        if (XGetWindowAttributes(display, *above, &attributes) == 0)
            continue;
        if (attributes.map_state != IsViewable || attributes.override_redirect)
            continue;
        if (QRect(attributes.x, attributes.y, attributes.width, attributes.height).intersects(rect))
            return true;
    }
    return false;
}

} // namespace

QRect X11ScreenGrabber::virtualDesktop() const {
    Display* display = x11::QtDisplay();
    if (display == nullptr)
        return {};
    // The root window spans every monitor, with its origin at the top-left corner of them all.
    return QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                 DisplayHeight(display, DefaultScreen(display)));
}

QRect X11ScreenGrabber::primaryMonitor() const {
    // The server's own list, in device pixels: the toolkit keeps a monitor's size in points,
    // rounded, which at a fractional scale loses a pixel or gains one.
    const QRect listed = x11::PrimaryOf(x11::Monitors());
    if (!listed.isEmpty())
        return listed;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return virtualDesktop();
    // Without that list: Qt keeps a screen's origin in device pixels and scales its size.
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return QRect(geometry.topLeft(), DevicePixelSize(geometry.size(), ratio));
}

QImage X11ScreenGrabber::grabScreen(const QRect& rect) {
    return x11::GrabRootArea(x11::QtDisplay(), rect);
}

NativeWindow X11ScreenGrabber::activeWindow() const {
    Display* display = x11::QtDisplay();
    if (display == nullptr)
        return 0;
    return x11::WindowProperty(display, x11::RootOf(display), "_NET_ACTIVE_WINDOW");
}

NativeWindow X11ScreenGrabber::desktopWindow() const {
    Display* display = x11::QtDisplay();
    return display != nullptr ? x11::RootOf(display) : 0;
}

void X11ScreenGrabber::activateWindow(NativeWindow window) {
    Display* display = x11::QtDisplay();
    const Xid root = display != nullptr ? x11::RootOf(display) : 0;
    if (display == nullptr || window == 0 || window == root)
        return;
    x11::ErrorTrap trap(display); // the window may be gone
    const Xid wmState = x11::InternAtom(display, "WM_STATE");
    const std::vector<long> state = x11::Property32(display, window, "WM_STATE", wmState);
    if (!state.empty() && state.front() == IconicState)
        XMapWindow(display, window); // the conventional way back from minimised
    if (!x11::WindowManagerRuns(display)) {
        XMapRaised(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        trap.sync();
        return;
    }
    // Asked for the way a pager asks (source 2), with the server's time, so that the window
    // manager's focus-stealing rules let it through.
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x11::InternAtom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = static_cast<long>(x11::ServerTime(display));
    event.xclient.data.l[2] = 0;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    trap.sync();
}

QString X11ScreenGrabber::windowTitle(NativeWindow window) const {
    Display* display = x11::QtDisplay();
    if (display == nullptr || window == 0)
        return {};
    const QByteArray utf8 =
        x11::Property8(display, window, "_NET_WM_NAME", x11::InternAtom(display, "UTF8_STRING"));
    if (!utf8.isEmpty())
        return Cut(QString::fromUtf8(utf8));
    x11::ErrorTrap trap(display);
    XTextProperty property;
    std::memset(&property, 0, sizeof property);
    const Status ok = XGetWMName(display, window, &property);
    const x11::XPtr<unsigned char> value(property.value);
    if (ok == 0 || trap.sync() != 0)
        return {};
    return Cut(DecodeTextProperty(display, property));
}

QImage X11ScreenGrabber::grabWindow(NativeWindow window) {
    Display* display = x11::QtDisplay();
    if (display == nullptr || window == 0)
        return {};
    if (window == x11::RootOf(display))
        return grabScreen(virtualDesktop());
    // A window just asked back from minimised needs a moment to be mapped again.
    if (!x11::WaitUntil(kRaiseWait, [&] { return x11::IsShown(display, window); }))
        return {};
    const QRect frame = FrameRect(display, window);
    if (frame.isEmpty())
        return {};
    const Xid topLevel = x11::TopLevelOf(display, window);
    {
        x11::ErrorTrap trap(display);
        XRaiseWindow(display, window); // the manager raises its frame for it
        if (topLevel != window)
            XRaiseWindow(display, topLevel);
        trap.sync();
    }
    x11::WaitUntil(kRaiseWait, [&] { return !CoveredByManagedWindow(display, topLevel, frame); });
    // What the raise uncovered is drawn by the window's program; grab once it stays the same.
    return x11::SettledPicture(kRepaintWait, [&] { return grabScreen(frame); });
}

void X11ScreenGrabber::park(QWidget* window) {
    Display* display = x11::QtDisplay();
    if (display == nullptr || window == nullptr || !window->isVisible() || window->isMinimized())
        return;
    const Xid client = window->winId();
    const Xid topLevel = x11::TopLevelOf(display, client);
    const QRect area = x11::RootGeometry(display, topLevel);
    std::erase_if(parked_,
                  [&](const Parked& p) { return p.window == window || p.window.isNull(); });
    parked_.push_back({window, window->pos()});
    // Gone once the window manager has unmapped its frame and whatever was below has drawn the
    // uncovered area again; the server says when, so nothing waits for the screen to look quiet.
    if (x11::HideAndWaitUncovered(
            topLevel != 0 ? topLevel : client, area, [window] { window->hide(); }, kUncoverWait))
        return;
    // A program below that does not repaint, or a server without Damage: the area as it settles.
    x11::WaitUntil(kUnmapWait, [&] {
        return !x11::IsShown(display, client) &&
               (topLevel == 0 || !x11::IsShown(display, topLevel));
    });
    x11::SettledPicture(kRepaintWait, [&] { return grabScreen(area); });
}

void X11ScreenGrabber::unpark(QWidget* window) {
    const auto it = std::find_if(parked_.begin(), parked_.end(),
                                 [&](const Parked& p) { return p.window == window; });
    if (window == nullptr || it == parked_.end())
        return;
    const QPoint position = it->position;
    parked_.erase(it);
    window->move(position);
    // A window the window manager placed, or the user moved through it, carries no position of
    // its own: mapped again like that, it would be placed anew like a new window. Ask for its place
    // (a maximised or full-screen one keeps that state instead).
    QWindow* handle = window->windowHandle();
    if (handle != nullptr &&
        !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        handle->setFramePosition(position);
    window->show();
}

} // namespace vimbra
