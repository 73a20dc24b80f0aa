#include "app/upload/MainFormHandOff.h"

#include "app/upload/UploadCycle.h"
#include "platform/WindowSystem.h"

#include <QComboBox>
#include <QWidget>

namespace vimbra {

void MainFormHandOff::AddFileToList(const QString& path) {
    cycle_.AddFileToList(path);
}

void MainFormHandOff::ArmContinueUploadsTimer() {
    cycle_.ArmContinueUploadsTimer();
}

void MainFormHandOff::SelectUploadHost(int host) {
    // The chooser's index is stored with the window's values when it closes, like a choice
    // made by hand. A running upload keeps its host; the next one uses the new one.
    if (host >= 0 && host < comboBox1_->count())
        comboBox1_->setCurrentIndex(host);
}

void MainFormHandOff::ShowRequest() {
    if (window_->isHidden())
        window_->show(); // parked in the tray
    if (window_->isMinimized())
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    windows_.bringToFront(window_);
}

} // namespace vimbra
