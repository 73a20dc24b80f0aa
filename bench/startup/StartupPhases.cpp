// startup-phases: where the program's start-up time goes. Runs the steps of the start-up one by
// one, as the program does, and prints the milliseconds each took, up to the main window being
// exposed on the screen. Usage: startup-phases (on an X display, with a throw-away home).
#include "app/TVimbraMainForm.h"
#include "hosts/destinations/DestinationFolder.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/SingleInstance.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/SettingsWindow.h"
#include "storage/HostAddresses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    const auto phase = [&](const char* what) {
        const qint64 now = clock.nsecsElapsed();
        std::printf("%-28s %7.1f ms\n", what, (now - last) / 1e6);
        last = now;
    };
    QApplication app(argc, argv);
    phase("QApplication");
    vimbra::Platform platform = vimbra::MakeLinuxPlatform();
    phase("Linux platform");
    const vimbra::HostAddresses hosts = vimbra::HostAddresses::Load(*platform.preferences);
    const bool extra = !platform.singleInstance->tryAcquire();
    phase("preferences, lock");
    vimbra::destinations::DestinationFolder destinations(
        vimbra::destinations::DefaultDestinationFolder());
    auto main = std::make_unique<vimbra::TVimbraMainForm>(platform, hosts, extra, destinations);
    phase("main window");
    auto settings = std::make_unique<vimbra::TSettings>(*platform.preferences, *platform.dialogs,
                                                        main->state().AppDataFolder);
    main->setPreferences(settings.get());
    phase("settings window");
    main->show();
    phase("show");
    while (!main->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    phase("until exposed");
    std::printf("%-28s %7.1f ms\n", "total (after loading)", clock.nsecsElapsed() / 1e6);
    return 0;
}
