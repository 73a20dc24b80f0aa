#include "app/handoff/MainFormHandOffTarget.h"

#include "app/TVimbraMainForm.h"
#include "platform/WindowSystem.h"

#include <QComboBox>

namespace vimbra {

MainFormHandOffTarget::MainFormHandOffTarget(TVimbraMainForm& form, WindowSystem& windows)
    : form_(form), windows_(windows) {}

void MainFormHandOffTarget::AddFileToList(const QString& path) {
    if (addFile)
        addFile(path);
}

void MainFormHandOffTarget::ArmContinueUploadsTimer() {
    form_.ContinueUploadsTimer.start();
}

void MainFormHandOffTarget::SelectUploadHost(int host) {
    // Stored with the window's other values when it closes, like a choice made by hand.
    form_.controls().ComboBox1->setCurrentIndex(host);
}

void MainFormHandOffTarget::ShowRequest() {
    // A window hidden in the tray is shown again; a minimised one is restored.
    form_.show();
    windows_.bringToFront(&form_);
}

} // namespace vimbra
