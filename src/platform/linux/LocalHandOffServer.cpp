#include "platform/linux/LocalHandOffServer.h"

#include "platform/linux/LockFileInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace vimbra {

namespace {
// Bytes taken from the socket in one go.
constexpr qsizetype kReadChunk = 64 * 1024;

bool SameUser(qintptr descriptor) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}
} // namespace

// One connected peer: reads its messages as they arrive, hands each complete one to the server's
// handler and writes the reply back.
class LocalHandOffServer::Peer final : public QObject {
public:
    Peer(LocalHandOffServer& server, QLocalSocket* socket)
        : QObject(&server.peers_), server_(server), socket_(socket),
          reader_(server.limits_.maxMessageBytes) {
        socket_->setParent(this);
        // Qt's own buffer stays bounded too, whatever the peer streams.
        socket_->setReadBufferSize(kReadChunk);
        deadline_.setSingleShot(true);
        deadline_.setInterval(server.limits_.stallMs);
        connect(&deadline_, &QTimer::timeout, this,
                [this] { drop(QStringLiteral("no complete message in time")); });
        connect(socket_, &QLocalSocket::readyRead, this, &Peer::pump);
        connect(socket_, &QLocalSocket::disconnected, this, [this] {
            if (!busy_)
                deleteLater();
        });
        deadline_.start();
        pump();
    }

private:
    void pump() {
        if (busy_ || dropped_)
            return;
        while (socket_->bytesAvailable() > 0) {
            const qsizetype take =
                std::min({reader_.wanted(), socket_->bytesAvailable(), kReadChunk});
            const QByteArray chunk = socket_->read(take);
            const HandOffFrameReader::State state = reader_.append(chunk);
            if (state == HandOffFrameReader::State::Bad) {
                drop(reader_.problem());
                return;
            }
            if (state == HandOffFrameReader::State::Complete && !serve())
                return;
        }
        if (socket_->state() == QLocalSocket::UnconnectedState)
            deleteLater();
    }

    // Runs the handler (which may wait in a nested event loop) and answers. False when this
    // peer went away meanwhile.
    bool serve() {
        deadline_.stop();
        busy_ = true;
        const QPointer<Peer> self(this);
        const quint32 reply = server_.handle(reader_.take());
        if (!self)
            return false;
        busy_ = false;
        if (socket_->state() != QLocalSocket::ConnectedState) {
            deleteLater();
            return false;
        }
        socket_->write(EncodeHandOffReply(reply));
        deadline_.start();
        return true;
    }

    void drop(const QString& reason) {
        if (dropped_)
            return;
        dropped_ = true;
        deadline_.stop();
        socket_->abort();
        deleteLater();
        Q_EMIT server_.peerDropped(reason);
    }

    LocalHandOffServer& server_;
    QLocalSocket* socket_;
    HandOffFrameReader reader_;
    QTimer deadline_;
    bool busy_ = false;
    bool dropped_ = false;
};

LocalHandOffServer::LocalHandOffServer(QString socketPath, Limits limits, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), limits_(limits) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &LocalHandOffServer::accept);
}

LocalHandOffServer::~LocalHandOffServer() = default;

bool LocalHandOffServer::listen(QString& error) {
    if (QFileInfo::exists(path_)) {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(1000)) {
            error = QStringLiteral("another program already listens at %1").arg(path_);
            return false;
        }
        // Nobody answers: a socket file left behind by a program that was killed.
        QLocalServer::removeServer(path_);
    }
    if (!server_.listen(path_)) {
        error = server_.errorString();
        return false;
    }
    return true;
}

int LocalHandOffServer::peerCount() const {
    return static_cast<int>(peers_.children().size());
}

void LocalHandOffServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!SameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            Q_EMIT peerDropped(QStringLiteral("a peer of another user"));
            continue;
        }
        new Peer(*this, socket);
    }
}

QString LocalHandOffServer::defaultSocketPath() {
    return QFileInfo(LockFileInstance::defaultLockPath()).absolutePath() +
           QStringLiteral("/VimbraUploader");
}

} // namespace vimbra
