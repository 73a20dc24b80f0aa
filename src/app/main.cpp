#include "app/Startup.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "capture/CropWizardAreaSelector.h"
#include "capture/DwmWindowPicker.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/X11DesktopWindows.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vimbra-uploader"));
    // Declared after the application and destroyed before it: the platform's clipboard keeps a
    // copied address alive as it goes, and the application hands it to a clipboard manager as
    // it goes. So the program always ends by leaving the event loop, never through exit().
    vimbra::Platform platform = vimbra::MakeLinuxPlatform();
    // The area selection, and the window picker where the desktop is an X11 one; they outlive
    // the main window that uses them.
    vimbra::CropWizardAreaSelector areaSelector;
    std::unique_ptr<vimbra::DesktopWindows> desktopWindows;
    std::unique_ptr<vimbra::DwmWindowPicker> windowPicker;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        desktopWindows = vimbra::MakeX11DesktopWindows();
        windowPicker = std::make_unique<vimbra::DwmWindowPicker>(*desktopWindows);
    }
    vimbra::ProgramWindows windows =
        vimbra::StartProgram(platform, QApplication::arguments().mid(1));
    static_cast<vimbra::QtDialogs*>(platform.dialogs.get())->setOwner(windows.mainForm.get());
    windows.mainForm->capture().setAreaSelector(&areaSelector);
    if (windowPicker)
        windows.mainForm->capture().setWindowPicker(windowPicker.get());
    return app.exec();
}
