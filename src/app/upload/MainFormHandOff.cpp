#include "app/upload/MainFormHandOff.h"

#include "app/tray/TrayPane.h"
#include "app/upload/DestinationOffer.h"
#include "app/upload/HostChooser.h"
#include "app/upload/UploadCycle.h"

#include <QComboBox>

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

bool MainFormHandOff::SelectUploadDestination(const QString& name) {
    if (chooser_.ChooseDestination(name))
        return true;
    if (status_)
        status_(QStringLiteral("No upload destination is named \"%1\"; the pictures handed over "
                               "with it were not queued.")
                    .arg(name));
    return false;
}

void MainFormHandOff::OfferDestinationFile(const QString& path) {
    offer_.Offer(path);
}

void MainFormHandOff::ShowRequest(bool afterFiles) {
    if (captureRunning_ && captureRunning_()) {
        // Files handed over while a capture waits (the desktop's dialog open) are queued, and
        // the window is not put over the dialog. A request on its own is the user's way back:
        // the capture ends as cancelled and brings the window back.
        if (afterFiles)
            return;
        if (cancelCapture_)
            cancelCapture_();
    }
    // As the tray icon's activation: out of the tray or back from minimised, in front.
    TrayPane::RestoreWindow(*window_, windows_);
}

void MainFormHandOff::RunCaptureCommand(CaptureCommand command) {
    if (runCapture_)
        runCapture_(command);
}

} // namespace vimbra
