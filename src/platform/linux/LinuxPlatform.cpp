#include "platform/linux/LinuxPlatform.h"

#include "platform/SecretStore.h"

#include "platform/linux/desktop/DBusNotifications.h"
#include "platform/linux/desktop/DesktopShellOpen.h"
#include "platform/linux/desktop/FileManagerEntries.h"
#include "platform/linux/desktop/LauncherEntryTaskbar.h"
#include "platform/linux/desktop/LinuxPaths.h"
#include "platform/linux/desktop/QtClipboard.h"
#include "platform/linux/desktop/QtDialogs.h"
#include "platform/linux/desktop/QtTrayIcon.h"
#include "platform/linux/desktop/SettingsStore.h"
#include "platform/linux/desktop/SignalEndRequests.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/handoff/LocalHandOffServer.h"
#include "platform/linux/handoff/LockFileInstance.h"
#include "platform/linux/handoff/StartLock.h"
#include "platform/linux/portal/PipeWireFrame.h"
#include "platform/linux/portal/PortalHotKey.h"
#include "platform/linux/portal/PortalScreenGrabber.h"
#include "platform/linux/portal/PortalWindowCast.h"
#include "platform/linux/portal/PortalWindowSystem.h"
#include "platform/linux/x11/NoX11Capture.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11DesktopWindows.h"
#include "platform/linux/x11/X11HotKey.h"
#include "platform/linux/x11/X11PointerPixels.h"
#include "platform/linux/x11/X11ScreenGrabber.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

namespace vimbra {

Platform MakeLinuxPlatform() {
    Platform p;
    // Started by a sender, this program holds the sender's start lock until it knows whether it
    // listens for files: other senders wait for it rather than start another program.
    const std::shared_ptr<StartLock> startLock =
        StartLock::AdoptInherited(StartLock::defaultPath());
    p.paths = std::make_unique<LinuxPaths>();
    auto instance = std::make_unique<LockFileInstance>(LockFileInstance::defaultLockPath());
    instance->holdStartLock(startLock);
    p.singleInstance = std::move(instance);
    p.preferences = std::make_unique<SettingsStore>();
    p.dialogs = std::make_unique<QtDialogs>();
    p.shell = std::make_unique<DesktopShellOpen>();
    p.clipboard = std::make_unique<QtClipboard>();
    p.taskbar = std::make_unique<LauncherEntryTaskbar>(QStringLiteral("vimbra-uploader.desktop"));
    p.windows = std::make_unique<X11WindowSystem>();
    p.clock = std::make_unique<SystemClock>();
    auto handOff = std::make_unique<LocalHandOffServer>(LocalHandOffServer::defaultSocketPath());
    handOff->holdStartLock(startLock);
    p.handOff = std::move(handOff);
    // The file manager's entries run the vimbra-send installed beside the program.
    p.contextMenus = std::make_unique<FileManagerEntries>(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vimbra-send")));
    p.tray = std::make_unique<QtTrayIcon>();
    p.notifications = std::make_unique<DBusNotifications>();
    p.secrets = MakeLinuxSecretStore();
    if (UsesDesktopPortal()) {
        // Wayland, also for a program drawn through the X11 compatibility server: only the
        // desktop portal sees every window.
        auto screen = std::make_unique<PortalScreenGrabber>(QDBusConnection::sessionBus());
        PortalScreenGrabber* grabber = screen.get();
        // The picker's pictures: the desktop's window chooser and one frame of the shared window.
        auto cast = std::make_shared<PortalWindowCast>(QDBusConnection::sessionBus(),
                                                       std::make_unique<PipeWireFrameReader>());
        grabber->setWindowChooser(
            [cast](GrabFailure& failure) { return cast->chooseWindow(failure); },
            [cast] { cast->cancel(); });
        p.windows = std::make_unique<PortalWindowSystem>(
            [grabber] { return grabber->available() && grabber->choosesWindowsItself(); });
        p.screen = std::move(screen);
        // F11 as the desktop's own shortcut where its portal binds one for us; elsewhere the
        // user binds a desktop shortcut to the capture command. Which one is learnt when F11 is
        // first asked for, not at start: the question may start the portal.
        p.hotKey = std::make_unique<PortalHotKey>(QDBusConnection::sessionBus());
    } else if (RunsOnX11()) {
        p.screen = std::make_unique<X11ScreenGrabber>();
        p.hotKey = std::make_unique<X11HotKey>();
        p.pointer = MakeX11PointerPixels();
    } else {
        p.screen = std::make_unique<UnavailableScreenGrabber>();
        p.hotKey = std::make_unique<UnavailableHotKey>();
    }
    return p;
}

bool CapturesThroughPortal() {
    return UsesDesktopPortal();
}

std::unique_ptr<DesktopWindows> MakeLinuxDesktopWindows() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return MakeX11DesktopWindows();
}

std::unique_ptr<EndRequests> MakeSignalEndRequests() {
    return std::make_unique<SignalEndRequests>();
}

void SetDialogOwner(Platform& platform, QWidget* owner) {
    static_cast<QtDialogs*>(platform.dialogs.get())->setOwner(owner);
}

void LearnWindowSharing(Platform& platform, std::function<void()> learned) {
    if (auto* grabber = dynamic_cast<PortalScreenGrabber*>(platform.screen.get()))
        grabber->learnWindowSharing(std::move(learned));
}

} // namespace vimbra
