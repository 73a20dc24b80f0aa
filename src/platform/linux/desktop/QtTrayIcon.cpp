#include "platform/linux/desktop/QtTrayIcon.h"

#include <QGuiApplication>

namespace vimbra {

QtTrayIcon::QtTrayIcon(QObject* parent) : TrayIcon(parent) {
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A right click opens the menu; the middle button does nothing.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT activated();
            });
}

void QtTrayIcon::setVisible(bool visible) {
    // Where no watcher ran as the icon was made, Qt falls back to the X11 system tray; off X11
    // that shows nothing and only warns (a signal of the X11 platform that does not exist).
    if (visible && !available() && QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    icon_.setVisible(visible);
}

bool QtTrayIcon::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace vimbra
