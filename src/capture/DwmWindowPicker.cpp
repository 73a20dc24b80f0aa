#include "capture/DwmWindowPicker.h"

#include "capture/TDwmWindows.h"

#include <QEventLoop>

namespace vimbra {

NativeWindow DwmWindowPicker::pickWindow(QWidget* owner) {
    (void)owner; // the picker covers the screen above every window; it needs no parent
    TDwmWindows picker(desktop_, nullptr, pointer_);
    picker.Start();
    QEventLoop loop;
    QObject::connect(&picker, &TDwmWindows::closed, &loop, &QEventLoop::quit);
    picker.setWindowModality(Qt::ApplicationModal);
    picker.show();
    picker.raise();
    picker.activateWindow();
    loop.exec();
    return picker.PickedWindow();
}

} // namespace vimbra
