#include "app/Startup.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "capture/CropWizardAreaSelector.h"
#include "capture/DesktopChooserPicker.h"
#include "capture/DwmWindowPicker.h"
#include "capture/ScreenAreaSelector.h"
#include "editor/CaptureEditor.h"
#include "platform/DesktopWindows.h"
#include "platform/Dialogs.h"
#include "platform/EndRequests.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QTimer>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vimbra-uploader"));
    // SIGTERM (the session ends), SIGHUP and SIGINT end the program as its Exit item does, from
    // the event loop. Made before the platform and gone after it: a signal while the platform is
    // torn down (the clipboard handed on) is taken, not the default that would kill the process.
    const std::unique_ptr<vimbra::EndRequests> endRequests = vimbra::MakeSignalEndRequests();
    // Declared after the application and destroyed before it: the platform's clipboard keeps a
    // copied address alive as it goes, and the application hands it to a clipboard manager as
    // it goes. So the program always ends by leaving the event loop, never through exit().
    vimbra::Platform platform = vimbra::MakeLinuxPlatform();
    // The area selection and the window picker, as the desktop allows them: on Wayland the
    // desktop places the selection's windows and lists the windows to pick in its own dialog; on
    // X11 the program does both. They outlive the main window that uses them.
    const bool portal = vimbra::CapturesThroughPortal();
    std::unique_ptr<vimbra::AreaSelector> areaSelector;
    if (portal)
        areaSelector = std::make_unique<vimbra::ScreenAreaSelector>();
    else
        areaSelector = std::make_unique<vimbra::CropWizardAreaSelector>(platform.pointer.get());
    std::unique_ptr<vimbra::DesktopWindows> desktopWindows;
    std::unique_ptr<vimbra::WindowPicker> windowPicker;
    if (portal) {
        windowPicker = std::make_unique<vimbra::DesktopChooserPicker>(*platform.screen);
    } else if ((desktopWindows = vimbra::MakeLinuxDesktopWindows())) {
        windowPicker =
            std::make_unique<vimbra::DwmWindowPicker>(*desktopWindows, platform.pointer.get());
    }
    // The capture editor asks through the platform's dialogs before marks are dropped.
    vimbra::editor::WindowCaptureEditor captureEditor(
        [&platform](const QString& question) { return platform.dialogs->confirm(question); });
    vimbra::ProgramWindows windows =
        vimbra::StartProgram(platform, QApplication::arguments().mid(1));
    vimbra::SetDialogOwner(platform, windows.mainForm.get());
    vimbra::EndOnRequest(*endRequests, *windows.mainForm);
    windows.mainForm->capture().setAreaSelector(areaSelector.get());
    windows.mainForm->capture().setCaptureEditor(&captureEditor);
    if (windowPicker)
        windows.mainForm->capture().setWindowPicker(windowPicker.get());
    // Whether the desktop shares single windows is asked once the event loop runs: the question
    // starts the desktop's portal, which the window does not wait for. The picker button follows
    // the answer; until then it is disabled (its tray item and vimbra-send --window ask anyway).
    if (portal) {
        vimbra::MainFormCapture& capture = windows.mainForm->capture();
        QTimer::singleShot(0, &capture, [&platform, &capture] {
            vimbra::LearnWindowSharing(platform, [&capture] { capture.EnableCaptureButtons(); });
        });
    }
    return app.exec();
}
