#pragma once
#include "platform/linux/x11/X11Display.h"

namespace vimbra::x11 {

// The X server's current time, as requests that must not look stale carry it; 0 (CurrentTime)
// when it cannot be had.
Xid ServerTime(Display* display);

} // namespace vimbra::x11
