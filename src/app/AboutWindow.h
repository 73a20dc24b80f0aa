#pragma once
// The about window, made when first asked for: nothing in it is needed before, and building it
// (its background is drawn with its own fonts) only delayed the main window's start.
#include "storage/HostAddresses.h"

#include <memory>

namespace vimbra {

class ShellOpen;
class TAboutForm;

class AboutWindow {
public:
    AboutWindow(HostAddresses hosts, ShellOpen& shell);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    // The window, made on the first call; closing it never ends the program.
    TAboutForm& form();
    // The window if it has been made.
    TAboutForm* made() const { return form_.get(); }

private:
    HostAddresses hosts_;
    ShellOpen& shell_;
    std::unique_ptr<TAboutForm> form_;
};

} // namespace vimbra
