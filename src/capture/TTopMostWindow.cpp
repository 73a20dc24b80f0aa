#include "capture/TTopMostWindow.h"

#include "platform/DesktopWindows.h"

#include <QWidget>

namespace vimbra {

TTopMostWindow::TTopMostWindow(QWidget* owner, DesktopWindows& desktop)
    : QObject(owner), FormHandle_(owner), desktop_(desktop) {
    FormHandle_->winId();
}

void TTopMostWindow::setAlwaysOnTop(bool value) {
    if (value == AlwaysOnTop_)
        return;
    Q_EMIT OnBeforeChange(this);
    AlwaysOnTop_ = value;
    ApplyAlwaysOnTop();
    Q_EMIT OnAfterChange(this);
}

void TTopMostWindow::ApplyAlwaysOnTop() {
    desktop_.keepAbove(FormHandle_, AlwaysOnTop_);
}

} // namespace vimbra
