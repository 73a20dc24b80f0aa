#include "platform/linux/x11/XcbSupport.h"

#include "platform/linux/x11/X11Display.h"

#include <array>
#include <cstring>

#include <string>

namespace vimbra::xcb {

Connection connect(xcb_screen_t** screen) {
    int screenNumber = 0;
    // The display the program runs on (it may have been named with -display), else $DISPLAY.
    const std::string name = x11::QtDisplayName();
    Connection c(xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber));
    if (!c || xcb_connection_has_error(c.get()) != 0)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return nullptr;
    *screen = it.data;
    return c;
}

Atoms::Atoms(xcb_connection_t* c) {
    struct Name {
        xcb_atom_t* atom;
        std::string_view name;
    };
    const std::array names{
        Name{&clientListStacking, "_NET_CLIENT_LIST_STACKING"},
        Name{&clientList, "_NET_CLIENT_LIST"},
        Name{&supportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        Name{&wmState, "WM_STATE"},
        Name{&netWmState, "_NET_WM_STATE"},
        Name{&stateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
        Name{&stateHidden, "_NET_WM_STATE_HIDDEN"},
        Name{&stateAbove, "_NET_WM_STATE_ABOVE"},
        Name{&windowType, "_NET_WM_WINDOW_TYPE"},
        Name{&typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
        Name{&typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
        Name{&typeDock, "_NET_WM_WINDOW_TYPE_DOCK"},
        Name{&typeToolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR"},
        Name{&typeMenu, "_NET_WM_WINDOW_TYPE_MENU"},
        Name{&typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
        Name{&typeSplash, "_NET_WM_WINDOW_TYPE_SPLASH"},
        Name{&typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
        Name{&netWmName, "_NET_WM_NAME"},
        Name{&utf8String, "UTF8_STRING"},
        Name{&netWmIcon, "_NET_WM_ICON"},
        Name{&activeWindow, "_NET_ACTIVE_WINDOW"},
        Name{&timestampProbe, "_VIMBRA_TIMESTAMP"},
    };
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(names[i].name.size()),
                                     names[i].name.data());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
        *names[i].atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

std::vector<std::uint32_t> listProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                        xcb_atom_t type, std::uint32_t maxItems) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, maxItems), nullptr));
    if (!r || r->format != 32 || r->type != type)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return std::vector<std::uint32_t>(data, data + n);
}

QString propertyText(xcb_get_property_reply_t* r, xcb_atom_t utf8) {
    if (r == nullptr || r->format != 8)
        return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r);
    if (r->type == utf8)
        return QString::fromUtf8(data, n);
    return QString::fromLatin1(data, n);
}

QString readTitle(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w) {
    // Titles live in the server: reading them never waits for the window's program.
    const auto netName = xcb_get_property(c, 0, w, atoms.netWmName, atoms.utf8String, 0, 1024);
    const auto name =
        xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    Reply<xcb_get_property_reply_t> netReply(xcb_get_property_reply(c, netName, nullptr));
    Reply<xcb_get_property_reply_t> nameReply(xcb_get_property_reply(c, name, nullptr));
    QString title = propertyText(netReply.get(), atoms.utf8String);
    if (title.isEmpty())
        title = propertyText(nameReply.get(), atoms.utf8String);
    return title;
}

QImage readIcon(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, int size) {
    // At most 1 MiB of icon data: enough for a 512 x 512 icon and its smaller ones.
    const std::vector<std::uint32_t> data =
        listProperty(c, w, atoms.netWmIcon, XCB_ATOM_CARDINAL, 1 << 18);
    std::size_t best = data.size();
    std::uint64_t bestArea = 0;
    for (std::size_t i = 0; i + 2 <= data.size();) {
        const std::uint64_t iw = data[i];
        const std::uint64_t ih = data[i + 1];
        const std::uint64_t area = iw * ih;
        if (iw == 0 || ih == 0 || area > data.size() - i - 2)
            break;
        const bool fits = iw >= static_cast<std::uint64_t>(size);
        const bool bestFits = best < data.size() && data[best] >= static_cast<std::uint64_t>(size);
        if (best == data.size() || (fits && (!bestFits || area < bestArea)) ||
            (!fits && !bestFits && area > bestArea)) {
            best = i;
            bestArea = area;
        }
        i += 2 + area;
    }
    if (best == data.size())
        return {};
    const int iw = static_cast<int>(data[best]);
    const int ih = static_cast<int>(data[best + 1]);
    QImage icon(iw, ih, QImage::Format_ARGB32);
    for (int y = 0; y < ih; ++y)
        std::memcpy(icon.scanLine(y), &data[best + 2 + static_cast<std::size_t>(y) * iw],
                    static_cast<std::size_t>(iw) * 4);
    return icon;
}

xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
    for (int depth = 0; depth < 64 && w != XCB_WINDOW_NONE; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

} // namespace vimbra::xcb
