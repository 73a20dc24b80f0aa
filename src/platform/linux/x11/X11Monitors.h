#pragma once
// The monitors of the X display the program runs on, as the server's RandR extension lists them:
// in device pixels, exact at any scale (the toolkit keeps a monitor's size in points, rounded).
#include <QRect>

#include <vector>

namespace vimbra::x11 {

struct Monitor {
    QRect pixels; // its place on the root window and its size, in device pixels
    bool primary = false;
};

// The active monitors of the display the toolkit uses; empty off X11 and where the server lists
// none (no RandR 1.5).
std::vector<Monitor> Monitors();

// The primary monitor among them (the first one where none is marked); empty when there is none.
QRect PrimaryOf(const std::vector<Monitor>& monitors);

} // namespace vimbra::x11
