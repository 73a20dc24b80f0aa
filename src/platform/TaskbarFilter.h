#pragma once
#include <QString>
#include <vector>

namespace vimbra {

// What the window list learns of a top-level window before deciding whether a taskbar shows it.
struct WindowFacts {
    enum class Type { Normal, Desktop, Dock, Toolbar, Menu, Utility, Splash, Dialog, Other };
    bool transient = false;   // has a window it belongs to
    bool skipTaskbar = false; // asked to stay off the taskbar
    std::vector<Type> types;  // its window types in preference order, unknown ones left out
};

// True for the windows a taskbar shows: not transient, not skipping the taskbar, and a normal
// window (the first known type) or one without a type.
bool ShowsOnTaskbar(const WindowFacts& facts);

} // namespace vimbra
