#pragma once
#include "platform/linux/x11/X11Display.h"

#include <QImage>
#include <QRect>

namespace vimbra::x11 {

// The pixels of a rectangle of the root window as the screen shows them, opaque RGB. Parts of the
// rectangle beyond the screen, or that no monitor shows (gaps between monitors of different
// sizes), are black; a null image when the rectangle is empty or the server
// refuses.
QImage GrabRootArea(Display* display, const QRect& rect);

} // namespace vimbra::x11
