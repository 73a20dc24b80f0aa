#pragma once
#include "platform/ScreenGrabber.h"

#include <QPoint>
#include <QPointer>
#include <vector>

namespace vimbra {

// Screens, grabs and windows of an X11 session, through Qt's connection to the X server. Needs a
// QGuiApplication on the xcb platform.
class X11ScreenGrabber final : public ScreenGrabber {
public:
    bool available() const override { return true; }
    QString unavailableReason() const override { return {}; }
    QRect virtualDesktop() const override;
    QRect primaryMonitor() const override;
    QImage grabScreen(const QRect& rect) override;
    NativeWindow activeWindow() const override;
    NativeWindow desktopWindow() const override;
    void activateWindow(NativeWindow window) override;
    QString windowTitle(NativeWindow window) const override;
    QImage grabWindow(NativeWindow window) override;
    void park(QWidget* window) override;
    void unpark(QWidget* window) override;

private:
    struct Parked {
        QPointer<QWidget> window;
        QPoint position; // the frame's top-left corner, where it goes back to
    };
    std::vector<Parked> parked_;
};

} // namespace vimbra
