#pragma once
#include <memory>

namespace vimbra {

class Paths;
class SingleInstance;
class PreferenceStore;
class Dialogs;
class ShellOpen;
class Clipboard;
class TaskbarProgress;
class WindowSystem;
class Clock;
class HandOffServer;
class ScreenGrabber;
class GlobalHotKey;
class ContextMenus;
class TrayIcon;
class DesktopNotifications;
class PointerPixels;
class SecretStore;

// The outside world, as the program sees it. Created once at start (the Linux implementation in
// main, fakes in tests) and handed to whoever needs a part of it.
struct Platform {
    std::unique_ptr<Paths> paths;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<PreferenceStore> preferences;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<ShellOpen> shell;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<TaskbarProgress> taskbar;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<HandOffServer> handOff; // listened on by the full instance only
    std::unique_ptr<ScreenGrabber> screen;
    std::unique_ptr<GlobalHotKey> hotKey;
    std::unique_ptr<ContextMenus> contextMenus;          // the file manager's entries, when offered
    std::unique_ptr<TrayIcon> tray;                      // null: no tray icon at all
    std::unique_ptr<DesktopNotifications> notifications; // null: nothing is shown
    std::unique_ptr<PointerPixels> pointer; // null: the toolkit's mouse positions are all there is
    // The desktop's secret service for the destinations' tokens, taken over by their store at
    // start; null: tokens stay in the destinations' private files.
    std::unique_ptr<SecretStore> secrets;

    Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;
    ~Platform();
};

} // namespace vimbra
