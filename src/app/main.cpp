#include "app/Startup.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "capture/CropWizardAreaSelector.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/QtDialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vimbra-uploader"));
    // Declared after the application and destroyed before it: the platform's clipboard keeps a
    // copied address alive as it goes, and the application hands it to a clipboard manager as
    // it goes. So the program always ends by leaving the event loop, never through exit().
    vimbra::Platform platform = vimbra::MakeLinuxPlatform();
    vimbra::CropWizardAreaSelector areaSelector; // outlives the windows that use it
    vimbra::ProgramWindows windows =
        vimbra::StartProgram(platform, QApplication::arguments().mid(1));
    windows.mainForm->capture().setAreaSelector(&areaSelector);
    static_cast<vimbra::QtDialogs*>(platform.dialogs.get())->setOwner(windows.mainForm.get());
    return app.exec();
}
