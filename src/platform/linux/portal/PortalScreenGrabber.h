#pragma once
// The screen as a Wayland desktop lets programs see it: through the desktop portal, or on KDE
// Plasma through KWin's own screenshot interface where the program is granted it (the active
// window and the whole desktop at once, without a dialog and without the pointer). The desktop
// takes every picture itself (the whole desktop, or what the user picks in its dialog), and no
// program may list, raise or read other programs' windows.
#include "platform/ScreenGrabber.h"
#include "platform/linux/portal/KWinScreenShot.h"
#include "platform/linux/portal/PortalScreenshot.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>

namespace vimbra {

class PortalScreenGrabber final : public ScreenGrabber {
public:
    // The windows this grabber stands for: the one the user works in (its picture is picked in the
    // desktop's dialog), the whole desktop, and from kFirstChosen on those chosen in chooseWindow.
    static constexpr NativeWindow kActiveWindow = 1;
    static constexpr NativeWindow kDesktop = 2;
    static constexpr NativeWindow kFirstChosen = 16;

    // Takes one frame of a window the user chooses in the desktop's dialog (the screencast
    // portal); a null image and the failure when there is none.
    using WindowChooser = std::function<QImage(GrabFailure& failure)>;
    // Ends a choice that waits (the desktop's chooser open).
    using WindowChooserCancel = std::function<void()>;

    explicit PortalScreenGrabber(QDBusConnection bus,
                                 QString service = QString::fromLatin1(kPortalService));

    bool available() const override;
    QString unavailableReason() const override;
    QRect virtualDesktop() const override;
    QRect primaryMonitor() const override;
    QImage grabScreen(const QRect& rect) override;
    NativeWindow activeWindow() const override { return kActiveWindow; }
    NativeWindow desktopWindow() const override { return kDesktop; }
    void activateWindow(NativeWindow /*window*/) override {} // the desktop decides
    // Known only for the active window where KWin took it (its caption).
    QString windowTitle(NativeWindow window) const override;
    QImage grabWindow(NativeWindow window) override;
    void park(QWidget* window) override;
    void unpark(QWidget* window) override;
    GrabFailure lastFailure() const override { return failure_; }
    // Only once the desktop has said that it shares single windows (learnWindowSharing).
    bool choosesWindowsItself() const override { return chooser_ && sharesWindows_; }
    NativeWindow chooseWindow() override;

    void setWindowChooser(WindowChooser chooser, WindowChooserCancel cancel = {}) {
        chooser_ = std::move(chooser);
        cancelChooser_ = std::move(cancel);
    }
    // Asks the desktop's screencast portal, without waiting, whether it shares single windows;
    // `learned` runs once it has answered (or failed to). Starting the portal takes the desktop
    // a while, so the answer is not waited for where the program starts.
    void learnWindowSharing(std::function<void()> learned);
    // Ends a grab or a choice that waits for the desktop.
    void cancel() override {
        shot_.cancel();
        if (cancelChooser_)
            cancelChooser_();
    }

private:
    QImage take(bool interactive);

    // KWin's picture where granted; a null image where the portal has to stand in.
    QImage fromKWin(bool activeWindow);

    QDBusConnection bus_;
    QString service_;
    bool portal_ = false;
    PortalScreenshot shot_;
    KWinScreenShot kwin_;
    QString activeTitle_; // the caption of the active window last taken
    GrabFailure failure_;
    WindowChooser chooser_;
    WindowChooserCancel cancelChooser_;
    bool sharesWindows_ = false;
    std::unique_ptr<QDBusPendingCallWatcher> sharing_; // the question while it is out
    std::map<NativeWindow, QImage> chosen_;
    NativeWindow nextChosen_ = kFirstChosen;
    QPointer<QWidget> parked_;
};

// Whether captures must go through the desktop portal: a Wayland session, whether the program
// draws its windows as a Wayland client or through the X11 compatibility server (whose root
// window shows only the programs that use it).
bool UsesDesktopPortal();

// Whether a service of this name runs on the bus or is started by it on demand.
bool BusOffers(const QDBusConnection& bus, const QString& service);

} // namespace vimbra
