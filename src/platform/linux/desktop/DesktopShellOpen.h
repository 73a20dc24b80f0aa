#pragma once
#include "platform/ShellOpen.h"

namespace vimbra {

// Opens addresses, files and folders through QDesktopServices.
class DesktopShellOpen final : public ShellOpen {
public:
    bool openUrl(const QString& address) override;
    bool openPath(const QString& path) override;
};

} // namespace vimbra
