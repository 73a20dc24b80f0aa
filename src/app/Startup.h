#pragma once
#include <memory>

namespace vimbra {

struct Platform;
class TVimbraMainForm;

// The windows of a running program, created in their start-up order.
struct ProgramWindows {
    std::unique_ptr<TVimbraMainForm> mainForm;
    ProgramWindows();
    ProgramWindows(ProgramWindows&&) noexcept;
    ~ProgramWindows();
};

// The start-up sequence up to (not including) the event loop: the single-instance rule, the
// application title, the main window and its companions. The main window is shown.
ProgramWindows StartProgram(Platform& platform);

} // namespace vimbra
