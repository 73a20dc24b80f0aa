#pragma once
#include "send/SendArgs.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace vimbra {
class HandOffClient;
}

namespace vimbra::send {

// What vimbra-send needs from the outside world.
struct SendSystem {
    HandOffClient& client;
    // True while a full instance holds the single-instance lock (it may still be starting).
    std::function<bool()> instanceAlive;
    // Starts the program detached with these arguments; false (and why) when it cannot.
    std::function<bool(const QStringList& args, QString& error)> startProgram;
    // Retries connecting while instanceAlive() says the program is starting up, for this long.
    int startupWaitMs = 5000;
};

// Hands the files to the running full instance, or starts the program with them. The exit
// status: 0 done, 1 failure (a message on `err`).
int RunSend(const SendArgs& args, SendSystem& system, QTextStream& err);

} // namespace vimbra::send
