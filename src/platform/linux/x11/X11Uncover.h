#pragma once
// Hiding one of our windows before a grab, and knowing from the X server when what it covered
// shows again, instead of waiting for the screen to look quiet.
#include <QRect>

#include <chrono>
#include <functional>

namespace vimbra::x11 {

// Watches a top-level window (a window manager's frame, or the window itself) and the root: after
// `hide` has been called, waits until the X server has unmapped (or destroyed) the top-level and
// every pixel of `area` (root coordinates) has been drawn anew since then, by the server (a
// background) or by the program below (Damage on the root). Our own windows repaint meanwhile;
// user input waits. True when both happened within `limit`; false when the limit passed first or
// the server offers no Damage (then after a short fallback wait).
bool HideAndWaitUncovered(unsigned long topLevel, const QRect& area,
                          const std::function<void()>& hide, std::chrono::milliseconds limit);

} // namespace vimbra::x11
