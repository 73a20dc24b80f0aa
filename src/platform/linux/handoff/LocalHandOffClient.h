#pragma once
#include "platform/HandOffChannel.h"
#include "platform/UniqueFd.h"

#include <QString>

namespace vimbra {

// The hand-off channel's sending end over the local socket (plain POSIX, blocking its caller
// with bounded waits). It talks only to a receiver that runs as this user.
class LocalHandOffClient final : public HandOffClient {
public:
    explicit LocalHandOffClient(QString socketPath, int timeoutMs = 5000);
    bool connectToServer() override;
    HandOffReply send(const HandOffRequest& request) override;
    void disconnect() override { fd_.reset(); }

private:
    QString path_;
    int timeoutMs_;
    UniqueFd fd_;
};

} // namespace vimbra
