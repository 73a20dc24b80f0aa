#include "app/Startup.h"

#include "app/TVimbraMainForm.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/SingleInstance.h"
#include "storage/HostAddresses.h"

#include <QWidget>

namespace vimbra {

ProgramWindows::ProgramWindows() = default;
ProgramWindows::ProgramWindows(ProgramWindows&&) noexcept = default;
ProgramWindows::~ProgramWindows() = default;

namespace {
// Hints stay on screen for 10 seconds.
void SetHintTime(QWidget* root) {
    root->setToolTipDuration(10000);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->setToolTipDuration(10000);
}
} // namespace

ProgramWindows StartProgram(Platform& platform) {
    const HostAddresses hosts = HostAddresses::Load(*platform.preferences);
    // A second instance runs fully, only without the upload log.
    const bool extraInstance = !platform.singleInstance->tryAcquire();

    ProgramWindows w;
    w.mainForm = std::make_unique<TVimbraMainForm>(platform, hosts, extraInstance);
    SetHintTime(w.mainForm.get());
    w.mainForm->show();
    return w;
}

} // namespace vimbra
