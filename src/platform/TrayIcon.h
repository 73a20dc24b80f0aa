#pragma once
#include <QObject>

class QIcon;
class QMenu;
class QString;

namespace vimbra {

// The program's icon in the desktop's system tray (notification area), with its menu.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;
    // True when the desktop runs a system tray that can show the icon now.
    virtual bool available() const = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The menu shown on a right click; not owned. Null takes it off again.
    virtual void setMenu(QMenu* menu) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
Q_SIGNALS:
    // The icon was double-clicked or clicked, or the tray host asked to activate it.
    void activated();
};

} // namespace vimbra
