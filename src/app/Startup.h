#pragma once
#include <QStringList>

#include <memory>

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra {

struct Platform;
class TVimbraMainForm;
class AboutWindow;
class TSettings;
class HandOffPane;
class PendingJournal;
class EndRequests;

// The journal of pictures waiting for upload, beside the upload log in the program's folder.
QString PendingJournalPath(const QString& appDataFolder);

// The windows of a running program, created in their start-up order (and destroyed in reverse).
struct ProgramWindows {
    // The user's own upload destinations, which the main window lists and uploads to.
    std::unique_ptr<destinations::DestinationStore> destinations;
    // The full instance's journal of pictures waiting for upload (none in an extra instance).
    std::unique_ptr<PendingJournal> journal;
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

// Requests from outside to end the program (a session's end, a terminal) end it as Exit does.
void EndOnRequest(EndRequests& requests, TVimbraMainForm& mainForm);

} // namespace vimbra
