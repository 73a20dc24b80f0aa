#pragma once
#include "platform/CaptureCommands.h"

#include <QString>

namespace vimbra {

// What a hand-off (the command line at the first tick, a message from another process) does to
// the main window.
class HandOffTarget {
public:
    virtual ~HandOffTarget() = default;
    virtual void
    AddFileToList(const QString& path) = 0; // the queue's rule (extension filter, size)
    virtual void ArmContinueUploadsTimer() = 0;
    virtual void SelectUploadHost(int host) = 0; // 0 Vimbra, 1 Korvel; stored like a choice by hand
    // A destination of the user's, by name, chosen as SelectUploadHost chooses a host; false
    // (nothing changed, the user told) when there is none of that name.
    virtual bool SelectUploadDestination(const QString& name) = 0;
    // A destination description (.sxcu) handed over: offered for adding, not uploaded.
    virtual void OfferDestinationFile(const QString& path) = 0;
    // Restore, raise, activate. `afterFiles`: the request that a sender of files sends after
    // them, rather than one on its own.
    virtual void ShowRequest(bool afterFiles) = 0;
    // A capture as its button runs it; the window is not brought forward for it.
    virtual void RunCaptureCommand(CaptureCommand command) = 0;
};

} // namespace vimbra
