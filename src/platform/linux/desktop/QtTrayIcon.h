#pragma once
#include "platform/TrayIcon.h"

#include <QSystemTrayIcon>

namespace vimbra {

// The tray icon through Qt: a StatusNotifierItem where a watcher runs on the session bus, an
// XEmbed icon in the X11 system tray otherwise. Off X11 without a watcher there is no icon.
class QtTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject* parent = nullptr);
    bool available() const override;
    void setIcon(const QIcon& icon) override { icon_.setIcon(icon); }
    void setToolTip(const QString& text) override { icon_.setToolTip(text); }
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void setVisible(bool visible) override;
    bool isVisible() const override { return icon_.isVisible(); }

private:
    QSystemTrayIcon icon_;
};

} // namespace vimbra
