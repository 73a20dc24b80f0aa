#pragma once
#include "app/handoff/HandOffRules.h"
#include "platform/HandOffChannel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace vimbra {

class HandOffServer;
class HandOffTarget;
class PendingJournal;
struct HandOffRequest;

// The running full instance's side of the hand-off channel. A message is answered at once and
// kept; a hand-off text's files are queued (and a show request or capture command carried out)
// afterwards from the event loop, in the order the messages came, so the sender never waits behind
// a message box that queueing may show. Until the first tick has queued the command line (Release)
// messages are only kept: the command line's files come first. A capture command runs on its own
// from the event loop, not inside the carrying out of messages: a capture may wait for the
// desktop (its dialog open) in a nested event loop, and the messages that come meanwhile are
// carried out then (files queued at once, a further command dropped by the capture side).
class HandOffPane final : public QObject {
    Q_OBJECT
public:
    // `fileExists` defaults to a test of the real file system.
    HandOffPane(HandOffServer& server, HandOffTarget& target, FileExistsTest fileExists = {});
    ~HandOffPane() override;
    HandOffPane(const HandOffPane&) = delete;
    HandOffPane& operator=(const HandOffPane&) = delete;

    // Keeps the pictures of each hand-off text in the journal before the sender is answered;
    // `accepted` says which files the queue takes. When they are queued the queue takes the
    // entries over, and those it did not queue leave the journal.
    void keepInJournal(PendingJournal* journal, std::function<bool(const QString&)> accepted);
    // Starts listening for messages; false (and the reason in `error`) when it cannot.
    bool Listen(QString& error);
    // Stops listening for good (the program is ending): later senders find no program, and kept
    // texts that were not queued yet stay so.
    void Close();
    // One message; the reply.
    quint32 Receive(const HandOffRequest& request);
    // From now on kept texts are queued (the first tick has queued the command line); queues
    // what has been kept so far.
    void Release();
    // Carries out the kept messages in the order they came, unless not released yet or already
    // doing so further up the stack (a message box of an earlier text lets events through).
    void Drain();
    // True when every message taken has been carried out: nothing kept, nothing in hand.
    bool idle() const { return kept_.empty() && !draining_ && commands_ == 0; }

private:
    HandOffServer& server_;
    HandOffTarget& target_;
    FileExistsTest fileExists_;
    struct Kept {
        HandOffRequest request;
        QStringList journaled; // its pictures, entered in the journal as it came
    };
    std::deque<Kept> kept_;
    PendingJournal* journal_ = nullptr;
    std::function<bool(const QString&)> accepted_;
    bool released_ = false;
    bool draining_ = false;
    bool closed_ = false;
    int commands_ = 0;         // capture commands taken out and not yet returned
    bool afterText_ = false;   // the message carried out last was a hand-off text
    bool commandNext_ = false; // one is about to run: later messages wait for its start
};

} // namespace vimbra
