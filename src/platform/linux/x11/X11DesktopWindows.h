#pragma once
#include "platform/DesktopWindows.h"

#include <memory>

namespace vimbra {

// The desktop's windows on X11: the window manager's client list, activation through it, and
// live pictures through the Composite, Damage and RENDER extensions.
std::unique_ptr<DesktopWindows> MakeX11DesktopWindows();

} // namespace vimbra
