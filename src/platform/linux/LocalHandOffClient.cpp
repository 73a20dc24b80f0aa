#include "platform/linux/LocalHandOffClient.h"

#include "platform/HandOffFraming.h"

#include <QDeadlineTimer>

namespace vimbra {

LocalHandOffClient::LocalHandOffClient(QString socketPath, int timeoutMs)
    : path_(std::move(socketPath)), timeoutMs_(timeoutMs) {}

bool LocalHandOffClient::connectToServer() {
    if (socket_.state() == QLocalSocket::ConnectedState)
        return true;
    socket_.connectToServer(path_);
    return socket_.waitForConnected(timeoutMs_);
}

std::optional<quint32> LocalHandOffClient::send(const HandOffRequest& request, QString& error) {
    if (socket_.state() != QLocalSocket::ConnectedState) {
        error = QStringLiteral("not connected to the running program");
        return std::nullopt;
    }
    const QDeadlineTimer deadline(timeoutMs_);
    socket_.write(EncodeHandOffRequest(request));
    while (socket_.bytesToWrite() > 0) {
        if (!socket_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            error = QStringLiteral("the running program did not take the message: %1")
                        .arg(socket_.errorString());
            return std::nullopt;
        }
    }
    while (socket_.bytesAvailable() < HandOffReplyBytes) {
        if (!socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            error =
                QStringLiteral("the running program did not answer: %1").arg(socket_.errorString());
            return std::nullopt;
        }
    }
    return DecodeHandOffReply(socket_.read(HandOffReplyBytes));
}

} // namespace vimbra
