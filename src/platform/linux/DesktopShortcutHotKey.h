#pragma once
// F11 where the desktop lets no program take a key (Wayland without the global-shortcuts
// portal): the user binds a shortcut of the desktop to the capture command instead.
#include "platform/GlobalHotKey.h"

#include <QString>

namespace vimbra {

class DesktopShortcutHotKey final : public GlobalHotKey {
    Q_OBJECT
public:
    using GlobalHotKey::GlobalHotKey;
    bool grabF11() override { return false; }
    bool releaseF11() override { return true; }
    QString bindHint() const override {
        return QStringLiteral(
            "This desktop lets no program take F11: bind a keyboard shortcut in the desktop's "
            "settings to the command \"vimbra-send --active\", which captures the active window.");
    }
};

} // namespace vimbra
