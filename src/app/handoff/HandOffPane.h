#pragma once
#include "app/handoff/HandOffRules.h"

namespace vimbra {

class HandOffServer;
class HandOffTarget;
struct HandOffRequest;

// The running full instance's side of the hand-off channel: each message from another process
// goes to the hand-off rules (a hand-off text) or to the target's show request, and its reply
// goes back to the sender.
class HandOffPane {
public:
    // `fileExists` defaults to a test of the real file system.
    HandOffPane(HandOffServer& server, HandOffTarget& target, FileExistsTest fileExists = {});
    ~HandOffPane();
    HandOffPane(const HandOffPane&) = delete;
    HandOffPane& operator=(const HandOffPane&) = delete;

    // Starts listening for messages; false (and the reason in `error`) when it cannot.
    bool Listen(QString& error);
    // One message; the reply.
    quint32 Receive(const HandOffRequest& request);

private:
    HandOffServer& server_;
    HandOffTarget& target_;
    FileExistsTest fileExists_;
};

} // namespace vimbra
