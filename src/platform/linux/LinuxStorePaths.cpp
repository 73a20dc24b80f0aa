// The pieces of the Linux platform that vimbra-upload takes, in an object file of their own so
// that it links none of the window program's.
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/desktop/LinuxPaths.h"
#include "platform/linux/desktop/SettingsStore.h"

namespace vimbra {

std::unique_ptr<PreferenceStore> MakeLinuxPreferenceStore() {
    return std::make_unique<SettingsStore>();
}

std::unique_ptr<Paths> MakeLinuxPaths() {
    return std::make_unique<LinuxPaths>();
}

} // namespace vimbra
