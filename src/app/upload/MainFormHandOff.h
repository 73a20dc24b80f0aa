#pragma once
#include "app/handoff/HandOffTarget.h"

#include <functional>

class QComboBox;
class QWidget;

namespace vimbra {

class DestinationOffer;
class HostChooser;
class UploadCycle;
class WindowSystem;

// The main window as the receiver of hand-offs: files go into the pending list, the host
// keyword sets the host chooser (a destination by its name), a destination description is
// offered for adding, a show request brings the window back, a capture command goes
// to the capture side.
class MainFormHandOff final : public HandOffTarget {
public:
    using CaptureRunner = std::function<void(CaptureCommand)>;
    // Cancels a capture that waits for the desktop; true when there was one.
    using CaptureCanceller = std::function<bool()>;
    // Whether a capture runs (waits for the user or the desktop).
    using CaptureQuery = std::function<bool()>;
    // `status` puts a text on the status line.
    MainFormHandOff(UploadCycle& cycle, QComboBox* comboBox1, HostChooser& chooser,
                    DestinationOffer& offer, std::function<void(const QString&)> status,
                    QWidget* window, WindowSystem& windows, CaptureRunner runCapture,
                    CaptureQuery captureRunning, CaptureCanceller cancelCapture)
        : cycle_(cycle), comboBox1_(comboBox1), chooser_(chooser), offer_(offer),
          status_(std::move(status)), window_(window), windows_(windows),
          runCapture_(std::move(runCapture)), captureRunning_(std::move(captureRunning)),
          cancelCapture_(std::move(cancelCapture)) {}

    void AddFileToList(const QString& path) override;
    void ArmContinueUploadsTimer() override;
    void SelectUploadHost(int host) override;
    bool SelectUploadDestination(const QString& name) override;
    void OfferDestinationFile(const QString& path) override;
    void ShowRequest(bool afterFiles) override;
    void RunCaptureCommand(CaptureCommand command) override;

private:
    UploadCycle& cycle_;
    QComboBox* comboBox1_;
    HostChooser& chooser_;
    DestinationOffer& offer_;
    std::function<void(const QString&)> status_;
    QWidget* window_;
    WindowSystem& windows_;
    CaptureRunner runCapture_;
    CaptureQuery captureRunning_;
    CaptureCanceller cancelCapture_;
};

} // namespace vimbra
