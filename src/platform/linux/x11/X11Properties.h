#pragma once
// Reading window properties and the window tree of the X server.
#include "platform/linux/x11/X11Display.h"

#include <QByteArray>
#include <QRect>
#include <vector>

namespace vimbra::x11 {

Xid InternAtom(Display* display, const char* name);

// The items of a 32-bit property of the given type (CARDINAL, WINDOW, ...); empty when the
// property is missing, of another type, or the window is gone.
std::vector<long> Property32(Display* display, Xid window, const char* name, Xid type);

// The bytes of an 8-bit property of the given type; empty when missing.
QByteArray Property8(Display* display, Xid window, const char* name, Xid type);

// The first window named by a WINDOW property; 0 when none.
Xid WindowProperty(Display* display, Xid window, const char* name);

// Whether a window manager that follows the desktop conventions runs.
bool WindowManagerRuns(Display* display);

// The window's ancestor that is a child of the root (the window manager's frame, or the window
// itself when it is not reparented); 0 when the window is gone.
Xid TopLevelOf(Display* display, Xid window);

// The window's rectangle in root coordinates; null when the window is gone.
QRect RootGeometry(Display* display, Xid window);

// Whether the window is mapped and all its ancestors too.
bool IsShown(Display* display, Xid window);

} // namespace vimbra::x11
