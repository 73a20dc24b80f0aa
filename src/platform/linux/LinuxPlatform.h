#pragma once
#include "platform/Platform.h"

namespace vimbra {

// The platform of the running program on Linux. Needs a QApplication.
Platform MakeLinuxPlatform();

} // namespace vimbra
