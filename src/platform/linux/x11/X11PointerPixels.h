#pragma once
#include "platform/PointerPixels.h"

#include <memory>

namespace vimbra {

// The device pixel of the toolkit's mouse events from the X events they came from (XInput 2 or
// core pointer events, read as they pass on Qt's connection). Needs a QGuiApplication on xcb;
// listens from creation to destruction.
std::unique_ptr<PointerPixels> MakeX11PointerPixels();

} // namespace vimbra
