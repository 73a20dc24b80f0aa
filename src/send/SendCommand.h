#pragma once
#include "send/SendArgs.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace vimbra {
class HandOffClient;
}

namespace vimbra::send {

// What vimbra-send needs from the outside world.
struct SendSystem {
    HandOffClient& client;
    // True while a full instance holds the single-instance lock: it is starting (and will
    // listen) or ending (and lets the lock go as it stops listening).
    std::function<bool()> instanceAlive;
    // Serialises starting the program among senders; held while the returned object lives.
    // Null (and why) when it cannot be had in time.
    std::function<std::shared_ptr<void>(QString& error)> holdStartLock;
    // Starts the program detached with these arguments: its process id, or -1 (and why). The
    // start lock held now is handed down to it: it holds the lock until it has tried to listen.
    std::function<qint64(const QStringList& args, QString& error)> startProgram;
    // True when nobody holds the start lock: the program started has let it go (it listens, or
    // cannot) or ended.
    std::function<bool()> startLockFree;
    // True while the started process runs.
    std::function<bool(qint64 pid)> processRuns;
    // Waits a little before the next look (the only pause the sender makes).
    std::function<void()> pause;
    // How long a program that is starting or ending may take before it listens or lets go.
    int startupWaitMs = 60000;
};

// Hands the files to the running full instance, or starts the program with them; starting is
// serialised with other senders, and a program that is ending is waited out. A capture command
// goes to the running program, or to the one started without files once it listens, and does not
// bring its window forward. The exit status: 0 every file named was handed over (or given to the
// started program, which runs) or the command taken, 1 a failure or a skipped file (a message
// on `err`). A 1 after an answer that did not come in time is the only case where the files may
// still have been taken.
int RunSend(const SendArgs& args, SendSystem& system, QTextStream& err);

} // namespace vimbra::send
