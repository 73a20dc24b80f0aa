#pragma once
#include "platform/HandOffChannel.h"

#include <QLocalSocket>
#include <QString>

namespace vimbra {

// The hand-off channel's sending end over the local socket; blocks its caller.
class LocalHandOffClient final : public HandOffClient {
public:
    explicit LocalHandOffClient(QString socketPath, int timeoutMs = 5000);
    bool connectToServer() override;
    std::optional<quint32> send(const HandOffRequest& request, QString& error) override;

private:
    QString path_;
    int timeoutMs_;
    QLocalSocket socket_;
};

} // namespace vimbra
