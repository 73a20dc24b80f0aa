#pragma once
// The hand-off channel without sockets: a test hands a message to the server as if another
// process had sent it and reads the reply.
#include "platform/HandOffChannel.h"

namespace vimbra::fake {

class FakeHandOffServer final : public HandOffServer {
public:
    bool listening = false;
    bool refuseListen = false; // listen() fails with "address in use"
    bool listen(QString& error) override {
        if (refuseListen) {
            error = QStringLiteral("address in use");
            return false;
        }
        listening = true;
        return true;
    }
    bool closed = false;
    void close() override {
        listening = false;
        closed = true;
    }
    // Delivers a message as the channel would; the handler's reply.
    quint32 receive(const HandOffRequest& request) const { return deliver(request); }
};

} // namespace vimbra::fake
