/*
 * Keeps the hosts and shell from construction so the form can be built from them later, on demand.
 */
#include "app/AboutWindow.h"

#include "app/HintTime.h"
#include "controls/AboutForm.h"

namespace vimbra {

AboutWindow::AboutWindow(HostAddresses hosts, ShellOpen& shell)
    : hosts_(std::move(hosts)), shell_(shell) {}

// Defined here because the header only forward-declares TAboutForm, and unique_ptr needs the
// complete type to delete it.
AboutWindow::~AboutWindow() = default;

TAboutForm& AboutWindow::form() {
    if (!form_) {
        form_ = std::make_unique<TAboutForm>(hosts_, shell_);
        form_->setAttribute(Qt::WA_QuitOnClose, false);
        SetHintTime(form_.get());
    }
    return *form_;
}

} // namespace vimbra
