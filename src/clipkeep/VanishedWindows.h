#pragma once
// Requestors may destroy their windows while the keeper still writes to them. Xlib reports such
// writes as errors, asynchronously, to one process-wide handler; this keeps what it reports for
// one display, so that the keeper can give up the transfers to windows that are gone.
#include <X11/Xlib.h>

#include <vector>

namespace vimbra::clipkeep {

class VanishedWindows {
public:
    // Installs the handler; from now on errors on `display` are noted here, none ends the
    // program. The display must outlive this.
    explicit VanishedWindows(Display* display);
    ~VanishedWindows();
    VanishedWindows(const VanishedWindows&) = delete;
    VanishedWindows& operator=(const VanishedWindows&) = delete;

    // The windows that requests failed on for not existing (any more) since the last call.
    std::vector<Window> take();

private:
    static int Note(Display* display, XErrorEvent* error);

    Display* display_;
    std::vector<Window> windows_;
};

} // namespace vimbra::clipkeep
