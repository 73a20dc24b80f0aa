#pragma once
// Stand-ins where the session is not X11 (Wayland, offscreen): no screen access and no F11.
#include "platform/GlobalHotKey.h"
#include "platform/ScreenGrabber.h"

namespace vimbra {

class UnavailableScreenGrabber final : public ScreenGrabber {
public:
    bool available() const override { return false; }
    QString unavailableReason() const override;
    QRect virtualDesktop() const override { return {}; }
    QRect primaryMonitor() const override { return {}; }
    QImage grabScreen(const QRect& /*rect*/) override { return {}; }
    NativeWindow activeWindow() const override { return 0; }
    NativeWindow desktopWindow() const override { return 0; }
    void activateWindow(NativeWindow /*window*/) override {}
    QString windowTitle(NativeWindow /*window*/) const override { return {}; }
    QImage grabWindow(NativeWindow /*window*/) override { return {}; }
    void park(QWidget* /*window*/) override {}
    void unpark(QWidget* /*window*/) override {}
};

class UnavailableHotKey final : public GlobalHotKey {
    Q_OBJECT
public:
    using GlobalHotKey::GlobalHotKey;
    bool grabF11() override { return false; }
    bool releaseF11() override { return true; }
};

} // namespace vimbra
