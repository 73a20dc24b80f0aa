#pragma once
// The program's tray icon JvTrayIcon1 with its menu TrayMenu, minimising into the tray and the
// desktop notifications of uploads that end while the window is out of sight.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QAction;
class QMenu;
class QWidget;

namespace vimbra {

class DesktopNotifications;
class TrayIcon;
class WindowSystem;

class TrayPane final : public QObject {
    Q_OBJECT
public:
    // The main window's sources of pictures, shown in the menu in this order.
    struct Sources {
        QAction* SelectFiles1;
        QAction* ScreenCapture1;
        QAction* SelectawindowAerolivethumbs1;
        QAction* CaptureactivewindowF111;
        QAction* Pastefromclipboard1;
    };
    struct Parts {
        QWidget& window;                     // the main window
        TrayIcon* icon;                      // null: no tray icon
        DesktopNotifications* notifications; // null: none shown
        WindowSystem& windows;
        // The paste item is usable exactly when this button is.
        QAbstractButton* ButtonPasteFromClipboard;
        std::function<void()> ButtonOpenFolderClick;
        std::function<void()> Exit1Click;
        // Cancels a capture that waits for the desktop (true when there was one): the tray is
        // the user's way back from it.
        std::function<bool()> CancelCapture;
    };
    TrayPane(Parts parts, const Sources& sources, QObject* parent = nullptr);
    ~TrayPane() override;

    QMenu* TrayMenu() const { return menu_; }
    QAction* Opencapturesfolder1() const { return openFolder_; }
    QAction* Exit1() const { return exit_; }

    // True when minimising hides the window into the tray: a tray shows the icon.
    bool minimisesToTray() const;
    // Brings the window back from the tray (or from being minimised) to the front.
    void JvTrayIcon1Activate();
    // Shows a hidden or minimised window, not minimised, in front.
    static void RestoreWindow(QWidget& window, WindowSystem& windows);

    // Tells the user about an upload that ended while the window was out of sight.
    void UploadEnded(bool sent, const QString& address, const QString& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HideIntoTray();
    void checkTrayStillThere();

    Parts p_;
    QMenu* menu_ = nullptr;
    QAction* openFolder_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* paste_ = nullptr;
    // While the window is in the tray: the tray is looked for now and then, and when it has gone
    // the window comes back minimised, with its taskbar entry.
    QTimer trayWatch_;
};

} // namespace vimbra
