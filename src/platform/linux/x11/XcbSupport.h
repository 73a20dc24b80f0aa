#pragma once
// Small owners and property readers over a private xcb connection. Included by .cpp files of
// the X11 platform layer only; nothing above the platform layer sees xcb.
#include <QImage>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

namespace vimbra::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A reply or an error as xcb hands it over: freed with free().
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct DisconnectDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// A connection of our own to the display Qt uses. Closing it makes the server drop everything
// the connection still holds (pictures, pixmaps, damage objects, redirections).
using Connection = std::unique_ptr<xcb_connection_t, DisconnectDeleter>;

// A fresh connection and the first screen's root, or null when the display cannot be reached.
Connection connect(xcb_screen_t** screen);

// The atoms the window list and the pictures use, interned in one round trip.
struct Atoms {
    xcb_atom_t clientListStacking = 0, clientList = 0, supportingWmCheck = 0;
    xcb_atom_t wmState = 0, netWmState = 0, stateSkipTaskbar = 0, stateHidden = 0, stateAbove = 0;
    xcb_atom_t windowType = 0, typeNormal = 0, typeDesktop = 0, typeDock = 0, typeToolbar = 0,
               typeMenu = 0, typeUtility = 0, typeSplash = 0, typeDialog = 0;
    xcb_atom_t netWmName = 0, utf8String = 0, netWmIcon = 0, activeWindow = 0, timestampProbe = 0;
    explicit Atoms(xcb_connection_t* c);
};

// A 32-bit list property (windows, atoms, cardinals); empty when missing or unreadable.
std::vector<std::uint32_t> listProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                        xcb_atom_t type, std::uint32_t maxItems = 65536);

// The text of a name property (UTF8_STRING as UTF-8, others as Latin-1); empty when none.
QString propertyText(xcb_get_property_reply_t* r, xcb_atom_t utf8);

// The window's title: _NET_WM_NAME in UTF-8, else WM_NAME; empty when none or unreadable.
QString readTitle(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w);

// The window's icon (_NET_WM_ICON) closest to `size` from above; null when none.
QImage readIcon(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, int size);

// The child of the root that holds the window (its window-manager frame, or itself).
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t w);

} // namespace vimbra::xcb
