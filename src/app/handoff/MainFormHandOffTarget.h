#pragma once
#include "app/handoff/HandOffTarget.h"

#include <functional>

namespace vimbra {

class TVimbraMainForm;
class WindowSystem;

// What a hand-off does to the main window: the host chooser, the queue timer and the show
// request act on the window; queueing a file goes to `addFile`, the queue's own rule.
class MainFormHandOffTarget final : public HandOffTarget {
public:
    MainFormHandOffTarget(TVimbraMainForm& form, WindowSystem& windows);

    std::function<void(const QString&)> addFile;

    void AddFileToList(const QString& path) override;
    void ArmContinueUploadsTimer() override;
    void SelectUploadHost(int host) override;
    void ShowRequest() override;

private:
    TVimbraMainForm& form_;
    WindowSystem& windows_;
};

} // namespace vimbra
