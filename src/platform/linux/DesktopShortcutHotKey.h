#pragma once
#include <QString>

namespace vimbra {

// What the F11 button tells the user where the desktop lets no program take a key (Wayland
// without the global-shortcuts portal): to bind a shortcut of the desktop to the capture command.
inline QString DesktopShortcutHint() {
    return QStringLiteral(
        "This desktop lets no program take F11: bind a keyboard shortcut in the desktop's "
        "settings to the command \"vimbra-send --active\", which captures the active window.");
}

} // namespace vimbra
