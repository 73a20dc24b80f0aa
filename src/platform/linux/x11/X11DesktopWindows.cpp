#include "platform/linux/x11/X11DesktopWindows.h"

#include "platform/DevicePixels.h"
#include "platform/TaskbarFilter.h"
#include "platform/ThumbnailRenderer.h"
#include "platform/linux/x11/X11Monitors.h"
#include "platform/linux/x11/X11Thumbnails.h"
#include "platform/linux/x11/XcbSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <optional>

namespace vimbra {

namespace {

// Qt's own connection, on which its requests for its windows go out in order.
xcb_connection_t* QtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

class X11DesktopWindows final : public DesktopWindows {
public:
    std::vector<TaskbarWindow> taskbarWindows(NativeWindow exclude) override;
    NativeWindow desktopWindow() override;
    void activate(NativeWindow window) override;
    void keepAbove(QWidget* window, bool above) override;
    QSize coverPrimaryMonitor(QWidget* window) override;
    std::unique_ptr<ThumbnailRenderer> createThumbnails(QWidget* target) override;

private:
    bool open();
    bool windowManagerRuns();
    xcb_timestamp_t serverTime();
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data);
    std::vector<xcb_window_t> stackingTopmostFirst();

    xcb::Connection connection_;
    xcb_screen_t* screen_ = nullptr;
    std::optional<xcb::Atoms> atoms_;
    xcb_window_t timeWindow_ = XCB_WINDOW_NONE;
    // The window last put over the primary monitor and its device pixels: a window manager
    // may not have carried out the request yet when the pictures are set up.
    xcb_window_t covering_ = XCB_WINDOW_NONE;
    QSize covered_;
};

bool X11DesktopWindows::open() {
    if (connection_ && xcb_connection_has_error(connection_.get()) == 0)
        return true;
    connection_ = xcb::connect(&screen_);
    if (!connection_)
        return false;
    atoms_.emplace(connection_.get());
    timeWindow_ = XCB_WINDOW_NONE;
    return true;
}

bool X11DesktopWindows::windowManagerRuns() {
    // A manager that ended leaves its lists on the root: it runs while its check window, named
    // on the root, still names itself.
    xcb_connection_t* c = connection_.get();
    const auto check =
        xcb::listProperty(c, screen_->root, atoms_->supportingWmCheck, XCB_ATOM_WINDOW, 1);
    if (check.empty())
        return false;
    const auto self = xcb::listProperty(c, check[0], atoms_->supportingWmCheck, XCB_ATOM_WINDOW, 1);
    return !self.empty() && self[0] == check[0];
}

std::vector<xcb_window_t> X11DesktopWindows::stackingTopmostFirst() {
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_window_t> windows;
    if (windowManagerRuns()) {
        const auto list =
            xcb::listProperty(c, screen_->root, atoms_->clientListStacking, XCB_ATOM_WINDOW);
        windows.assign(list.rbegin(), list.rend());
        return windows;
    }
    // Without a window manager: the root's viewable children that are not override-redirect.
    xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, screen_->root), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < n; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    for (int i = n - 1; i >= 0; --i) {
        xcb::Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, cookies[static_cast<std::size_t>(i)], nullptr));
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect == 0 &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            windows.push_back(children[i]);
    }
    return windows;
}

std::vector<TaskbarWindow> X11DesktopWindows::taskbarWindows(NativeWindow exclude) {
    std::vector<TaskbarWindow> result;
    if (!open())
        return result;
    xcb_connection_t* c = connection_.get();
    const xcb::Atoms& a = *atoms_;
    std::vector<xcb_window_t> windows = stackingTopmostFirst();
    std::erase(windows, static_cast<xcb_window_t>(exclude));
    // All requests first, then all replies: one wait for the whole list, not one per window.
    struct Cookies {
        xcb_get_property_cookie_t transient, state, type, netName, name;
    };
    std::vector<Cookies> cookies;
    for (xcb_window_t w : windows)
        cookies.push_back({
            xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            xcb_get_property(c, 0, w, a.netWmState, XCB_ATOM_ATOM, 0, 64),
            xcb_get_property(c, 0, w, a.windowType, XCB_ATOM_ATOM, 0, 64),
            xcb_get_property(c, 0, w, a.netWmName, a.utf8String, 0, 1024),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        });
    using T = WindowFacts::Type;
    const std::pair<xcb_atom_t, T> known[] = {
        {a.typeNormal, T::Normal},   {a.typeDesktop, T::Desktop}, {a.typeDock, T::Dock},
        {a.typeToolbar, T::Toolbar}, {a.typeMenu, T::Menu},       {a.typeUtility, T::Utility},
        {a.typeSplash, T::Splash},   {a.typeDialog, T::Dialog},
    };
    const auto atomsOf = [](xcb_get_property_reply_t* r) {
        std::vector<xcb_atom_t> list;
        if (r != nullptr && r->format == 32) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            list.assign(data, data + xcb_get_property_value_length(r) / 4);
        }
        return list;
    };
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto reply = [c](xcb_get_property_cookie_t cookie) {
            return xcb::Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
        };
        const auto transient = reply(cookies[i].transient);
        const auto state = reply(cookies[i].state);
        const auto type = reply(cookies[i].type);
        const auto netName = reply(cookies[i].netName);
        const auto name = reply(cookies[i].name);
        WindowFacts facts;
        facts.transient = transient && transient->format == 32 &&
                          xcb_get_property_value_length(transient.get()) >= 4;
        for (xcb_atom_t s : atomsOf(state.get()))
            facts.skipTaskbar = facts.skipTaskbar || s == a.stateSkipTaskbar;
        for (xcb_atom_t t : atomsOf(type.get()))
            for (const auto& [atom, kind] : known)
                if (atom != XCB_ATOM_NONE && atom == t)
                    facts.types.push_back(kind);
        if (!ShowsOnTaskbar(facts))
            continue;
        // Titles live in the server, so reading them never waits for the window's program; a
        // window that vanished meanwhile reads as untitled and so takes no cell.
        QString title = xcb::propertyText(netName.get(), a.utf8String);
        if (title.isEmpty())
            title = xcb::propertyText(name.get(), a.utf8String);
        result.push_back({windows[i], title});
    }
    return result;
}

NativeWindow X11DesktopWindows::desktopWindow() {
    return open() ? screen_->root : 0;
}

xcb_timestamp_t X11DesktopWindows::serverTime() {
    // The server's time comes with the notice of a property change on a window of our own.
    xcb_connection_t* c = connection_.get();
    if (timeWindow_ == XCB_WINDOW_NONE) {
        timeWindow_ = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, timeWindow_, screen_->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
    }
    xcb_change_property(c, XCB_PROP_MODE_APPEND, timeWindow_, atoms_->timestampProbe,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c);
    // Only this window's events are selected on our connection; give up after a few others.
    for (int i = 0; i < 16; ++i) {
        xcb::Reply<xcb_generic_event_t> event(xcb_wait_for_event(c));
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
    return XCB_CURRENT_TIME;
}

void X11DesktopWindows::sendToRoot(xcb_window_t window, xcb_atom_t type,
                                   std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection_.get(), 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void X11DesktopWindows::activate(NativeWindow window) {
    if (window == 0 || !open())
        return;
    xcb_connection_t* c = connection_.get();
    const auto w = static_cast<xcb_window_t>(window);
    // A minimised window asks to be mapped again (the window manager restores it).
    const auto state = xcb::listProperty(c, w, atoms_->wmState, atoms_->wmState, 2);
    const bool iconic = !state.empty() && state[0] == 3;
    if (windowManagerRuns()) {
        if (iconic)
            xcb_map_window(c, w);
        sendToRoot(w, atoms_->activeWindow, {2, serverTime(), 0, 0, 0});
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_map_window(c, w);
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    }
    // Wait until the server has the requests, so a capture that follows sees their effect.
    xcb::Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11DesktopWindows::keepAbove(QWidget* window, bool above) {
    if (window == nullptr || !open())
        return;
    xcb_connection_t* c = connection_.get();
    const auto w = static_cast<xcb_window_t>(window->winId());
    if (window->isVisible()) {
        sendToRoot(w, atoms_->netWmState, {above ? 1u : 0u, atoms_->stateAbove, 0, 2, 0});
        xcb_flush(c);
        return;
    }
    // Not on the screen yet: the state is a property the window manager reads when the window
    // is first shown. (Changing Qt's stay-on-top flag instead would make Qt replace the native
    // window at the next show.)
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_connection_t* qt = x11->connection();
        xcb::Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    }
    std::vector<std::uint32_t> states =
        xcb::listProperty(c, w, atoms_->netWmState, XCB_ATOM_ATOM, 64);
    std::erase(states, atoms_->stateAbove);
    if (above)
        states.push_back(atoms_->stateAbove);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms_->netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb::Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

QSize X11DesktopWindows::coverPrimaryMonitor(QWidget* window) {
    // Placed as the toolkit has the monitor (in points), so that it counts the window on it and
    // draws it at its scale; then given the monitor's device pixels, which at a fractional scale
    // no whole number of points makes. The toolkit's own requests go first on its connection.
    QScreen* screen = QGuiApplication::primaryScreen();
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A hidden widget hands its place to its native window only as it is shown, which would
    // undo ours: handed over now, there is nothing left to hand over then.
    if (QWindow* handle = window->windowHandle())
        handle->setGeometry(window->geometry());
    const QRect pixels = x11::PrimaryOf(x11::Monitors());
    xcb_connection_t* qt = QtConnection();
    if (pixels.isEmpty() || qt == nullptr)
        return DevicePixelSize(window->size(), window->devicePixelRatioF());
    const std::array<std::uint32_t, 4> place{
        static_cast<std::uint32_t>(pixels.x()), static_cast<std::uint32_t>(pixels.y()),
        static_cast<std::uint32_t>(pixels.width()), static_cast<std::uint32_t>(pixels.height())};
    xcb_configure_window(qt, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         place.data());
    xcb_flush(qt);
    covering_ = id;
    covered_ = pixels.size();
    return covered_;
}

std::unique_ptr<ThumbnailRenderer> X11DesktopWindows::createThumbnails(QWidget* target) {
    if (target == nullptr)
        return nullptr;
    // The pictures are drawn by the X server, in device pixels: the monitor's size where the
    // window was put over it, else the window's size in points times the scale, as the toolkit
    // sized the native window.
    const auto id = static_cast<xcb_window_t>(target->winId());
    return MakeX11Thumbnails(
        id,
        id == covering_ ? covered_ : DevicePixelSize(target->size(), target->devicePixelRatioF()));
}

} // namespace

std::unique_ptr<DesktopWindows> MakeX11DesktopWindows() {
    return std::make_unique<X11DesktopWindows>();
}

} // namespace vimbra
