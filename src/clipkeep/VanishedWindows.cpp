#include "clipkeep/VanishedWindows.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <utility>

namespace vimbra::clipkeep {

namespace {
// Where a display's VanishedWindows is found from the handler, which gets only the display: an
// entry of the display's own context table, on its root window.
XContext Context() {
    return XStringToContext("vimbra-clipkeep-vanished-windows");
}
} // namespace

VanishedWindows::VanishedWindows(Display* display) : display_(display) {
    XSaveContext(display_, DefaultRootWindow(display_), Context(),
                 reinterpret_cast<XPointer>(this));
    XSetErrorHandler(Note);
}

VanishedWindows::~VanishedWindows() {
    // Errors still to come are ignored by the handler, which finds nothing any more.
    XDeleteContext(display_, DefaultRootWindow(display_), Context());
}

std::vector<Window> VanishedWindows::take() {
    return std::exchange(windows_, {});
}

int VanishedWindows::Note(Display* display, XErrorEvent* error) {
    XPointer self = nullptr;
    if (error->error_code != BadWindow ||
        XFindContext(display, DefaultRootWindow(display), Context(), &self) != 0)
        return 0;
    reinterpret_cast<VanishedWindows*>(self)->windows_.push_back(error->resourceid);
    return 0;
}

} // namespace vimbra::clipkeep
