#pragma once
#include <QStringList>

#include <memory>

namespace vimbra {

struct Platform;
class TVimbraMainForm;
class AboutWindow;
class TSettings;
class HandOffPane;

// The windows of a running program, created in their start-up order (and destroyed in reverse).
struct ProgramWindows {
    std::unique_ptr<TVimbraMainForm> mainForm;
    std::unique_ptr<AboutWindow> about; // its window is made when first asked for
    std::unique_ptr<TSettings> settings;
    // The full instance's end of the hand-off channel (none in an extra instance).
    std::unique_ptr<HandOffPane> handOff;
    ProgramWindows();
    ProgramWindows(ProgramWindows&&) noexcept;
    ProgramWindows& operator=(ProgramWindows&&) noexcept;
    ~ProgramWindows();
};

// The start-up sequence up to (not including) the event loop: the single-instance rule, the
// application title, the main window and its companions. The main window is shown; `args` (the
// program's arguments) are handed to the queue at its first tick.
ProgramWindows StartProgram(Platform& platform, const QStringList& args = {});

} // namespace vimbra
