#pragma once
// Access to the X display of the running Qt application, for the X11 parts of the platform layer.
// The X types are only named here; the X headers stay in the .cpp files.
#include <memory>
#include <string>

struct _XDisplay;

namespace vimbra::x11 {

using Display = ::_XDisplay;
using Xid = unsigned long; // a window, atom or time as Xlib passes it

// Qt's own connection to the X server; null when the program does not run on X11.
Display* QtDisplay();
// The name of that display (it may have been given with -display, so it need not be $DISPLAY's);
// empty when there is none.
std::string QtDisplayName();

// The root window of the default screen.
Xid RootOf(Display* display);

// Catches the X errors of the requests made while it lives (the requests are synced before it is
// asked), instead of Qt's handler reporting them; the previous handler is back when it goes.
// Traps nest; only on the user-interface thread.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Syncs with the server; the code of the first error caught so far (0 = none).
    int sync();

private:
    using AnyHandler = void (*)(); // the previous handler, kept without naming X's types
    Display* display_;
    AnyHandler previous_;
    int outerError_; // what a trap around this one caught before it began
};

// An Xlib-owned block (property data, query results) freed with XFree.
struct XFreeDeleter {
    void operator()(void* p) const;
};
template <typename T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

} // namespace vimbra::x11
