#include "platform/linux/handoff/LocalHandOffServer.h"

#include "platform/linux/handoff/LocalSocketAddress.h"
#include "platform/linux/handoff/LockFileInstance.h"
#include "platform/linux/handoff/StartLock.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vimbra {

namespace {
// Bytes taken from a peer in one go, and at most per wake-up so that one busy peer cannot hold
// up the others.
constexpr qsizetype kReadChunk = 64 * 1024;
// Reply bytes a peer may leave unread; beyond that nothing more is read from it.
constexpr qsizetype kMaxUnreadReplies = 64 * 1024;
// How long accepting rests when the process is out of descriptors or memory.
constexpr int kAcceptPauseMs = 100;

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether a server answers at the address: it takes the connection, or its queue is full.
bool Answers(const LocalSocketAddress& address) {
    const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!probe.valid())
        return false;
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address.address),
                  address.length) == 0)
        return true;
    return errno == EAGAIN || errno == EINPROGRESS;
}

// Whether a server of this user answers at an abstract name. Anyone may have bound a name that
// is no longer ours, and a full queue tells nothing of who listens: only a connection taken by
// one of ours counts.
bool OursAnswers(const LocalSocketAddress& address) {
    const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    return probe.valid() &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address.address),
                     address.length) == 0 &&
           PeerIsThisUser(probe.get());
}
} // namespace

// One connected peer: reads its messages as they arrive, hands each complete one to the server's
// handler and writes the reply back without ever waiting for the peer to take it.
class LocalHandOffServer::Peer final : public QObject {
public:
    Peer(LocalHandOffServer& server, UniqueFd fd)
        : QObject(&server.peers_), server_(server), fd_(std::move(fd)),
          reader_(server.limits_.maxMessageBytes) {
        readable_.setSocket(fd_.get());
        writable_.setSocket(fd_.get());
        connect(&readable_, &QSocketNotifier::activated, this, &Peer::pump);
        connect(&writable_, &QSocketNotifier::activated, this, [this] { flush(); });
        deadline_.setSingleShot(true);
        deadline_.setInterval(server.limits_.stallMs);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            drop(unsent_.isEmpty() ? QStringLiteral("no complete message in time")
                                   : QStringLiteral("does not take its replies"));
        });
        readable_.setEnabled(true);
        deadline_.start();
    }

    // Ends the connection at once; the peer sees it closed.
    void close() {
        if (closing_)
            return;
        closing_ = true;
        deadline_.stop();
        readable_.setEnabled(false);
        writable_.setEnabled(false);
        ::shutdown(fd_.get(), SHUT_RDWR);
        deleteLater();
    }

private:
    void pump() {
        qsizetype taken = 0;
        while (!busy_ && !closing_ && taken < kReadChunk) {
            if (unsent_.size() > kMaxUnreadReplies) {
                // Read on once the peer has taken its replies (or its deadline cuts it off).
                readable_.setEnabled(false);
                return;
            }
            const qsizetype want = std::min(reader_.wanted(), kReadChunk - taken);
            QByteArray chunk(want, Qt::Uninitialized);
            const ssize_t got = ::recv(fd_.get(), chunk.data(), static_cast<size_t>(want), 0);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    close(); // reset by the peer
                return;
            }
            if (got == 0) {
                // The peer has said all it will; it leaves once it has its replies.
                saidAll_ = true;
                readable_.setEnabled(false);
                if (unsent_.isEmpty())
                    close();
                return;
            }
            taken += got;
            chunk.truncate(got);
            const HandOffFrameReader::State state = reader_.append(chunk);
            if (state == HandOffFrameReader::State::Bad) {
                drop(reader_.problem());
                return;
            }
            if (state == HandOffFrameReader::State::Complete && !serve())
                return;
        }
    }

    // Runs the handler (which may wait in a nested event loop) and answers. False when this
    // peer went away meanwhile.
    bool serve() {
        deadline_.stop();
        busy_ = true;
        readable_.setEnabled(false);
        const QPointer<Peer> self(this);
        const quint32 reply = server_.handle(reader_.take());
        if (!self || closing_)
            return false;
        busy_ = false;
        unsent_ += EncodeHandOffReply(reply);
        if (!flush())
            return false;
        deadline_.start();
        return true;
    }

    // Writes what the socket takes now and waits for room for the rest. False when the peer is
    // gone.
    bool flush() {
        while (!unsent_.isEmpty()) {
            const ssize_t put = ::send(fd_.get(), unsent_.constData(),
                                       static_cast<size_t>(unsent_.size()), MSG_NOSIGNAL);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                close();
                return false;
            }
            unsent_.remove(0, put);
        }
        writable_.setEnabled(!unsent_.isEmpty());
        if (saidAll_) {
            if (unsent_.isEmpty())
                close();
        } else if (!busy_ && unsent_.size() <= kMaxUnreadReplies) {
            readable_.setEnabled(true);
        }
        return true;
    }

    void drop(const QString& reason) {
        if (closing_)
            return;
        close();
        Q_EMIT server_.peerDropped(reason);
    }

    LocalHandOffServer& server_;
    UniqueFd fd_; // declared before the notifiers so that it is closed after them
    QSocketNotifier readable_{QSocketNotifier::Read};
    QSocketNotifier writable_{QSocketNotifier::Write};
    HandOffFrameReader reader_;
    QTimer deadline_;
    QByteArray unsent_;
    bool busy_ = false;
    bool saidAll_ = false;
    bool closing_ = false;
};

LocalHandOffServer::LocalHandOffServer(QString socketPath, Limits limits, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), limits_(limits) {
    connect(&incoming_, &QSocketNotifier::activated, this, &LocalHandOffServer::accept);
    acceptPause_.setSingleShot(true);
    acceptPause_.setInterval(kAcceptPauseMs);
    connect(&acceptPause_, &QTimer::timeout, this, [this] { incoming_.setEnabled(true); });
}

LocalHandOffServer::~LocalHandOffServer() {
    close();
}

void LocalHandOffServer::close() {
    // Peers whose messages were not taken yet see the connection closed without an answer: for
    // their senders nothing was handed over.
    const QObjectList peers = peers_.children();
    for (QObject* peer : peers)
        static_cast<Peer*>(peer)->close();
    incoming_.setEnabled(false);
    acceptPause_.stop();
    if (!listener_.valid())
        return;
    listener_.reset();
    if (address_.abstract) {
        WithdrawAbstractName(path_, address_);
        return;
    }
    // The socket file goes with the server, unless another program has put its own there.
    const QByteArray file = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(file.constData(), &st) == 0 && st.st_dev == fileDevice_ && st.st_ino == fileInode_)
        ::unlink(file.constData());
}

void LocalHandOffServer::holdStartLock(std::shared_ptr<StartLock> lock) {
    startLock_ = std::move(lock);
}

bool LocalHandOffServer::listen(QString& error) {
    const bool listening = startListening(error);
    // Whether it listens or cannot, the sender that started this program, and those waiting to
    // start one, need wait no longer.
    if (startLock_) {
        startLock_->release();
        startLock_.reset();
    }
    return listening;
}

bool LocalHandOffServer::startListening(QString& error) {
    if (listener_.valid()) {
        error = QStringLiteral("already listening at %1").arg(path_);
        return false;
    }
    LocalSocketAddress address;
    if (!NewLocalSocketAddressToListen(path_, address)) {
        error = QStringLiteral("no socket path");
        return false;
    }
    const auto* where = reinterpret_cast<const sockaddr*>(&address.address);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        error = QStringLiteral("cannot listen at %1: %2").arg(path_, ErrorText(errno));
        return false;
    }
    struct stat st {};
    if (address.abstract) {
        // A program of ours that listens under the name written for this path keeps it.
        if (LocalSocketAddress current;
            LocalSocketAddressToConnect(path_, current) && OursAnswers(current)) {
            error = QStringLiteral("another program already listens for %1").arg(path_);
            return false;
        }
        if (::bind(fd.get(), where, address.length) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
            error = QStringLiteral("cannot listen for %1: %2").arg(path_, ErrorText(errno));
            return false;
        }
        // Senders find the name only now that it is ours and taken.
        if (!PublishAbstractName(path_, address, error))
            return false;
    } else {
        const QByteArray file = QFile::encodeName(path_);
        if (::lstat(file.constData(), &st) == 0) {
            if (Answers(address)) {
                error = QStringLiteral("another program already listens at %1").arg(path_);
                return false;
            }
            // Nobody answers: a socket file left behind by a program that was killed.
            if (S_ISSOCK(st.st_mode))
                ::unlink(file.constData());
        }
        if (::bind(fd.get(), where, address.length) != 0) {
            error = QStringLiteral("cannot listen at %1: %2").arg(path_, ErrorText(errno));
            return false;
        }
        // Nobody can connect before listen(), so the file is made private first.
        if (::chmod(file.constData(), 0600) != 0 || ::lstat(file.constData(), &st) != 0 ||
            ::listen(fd.get(), SOMAXCONN) != 0) {
            error = QStringLiteral("cannot listen at %1: %2").arg(path_, ErrorText(errno));
            ::unlink(file.constData());
            return false;
        }
        fileDevice_ = st.st_dev;
        fileInode_ = st.st_ino;
    }
    address_ = address;
    listener_ = std::move(fd);
    incoming_.setSocket(listener_.get());
    incoming_.setEnabled(true);
    return true;
}

int LocalHandOffServer::peerCount() const {
    return static_cast<int>(peers_.children().size());
}

void LocalHandOffServer::accept() {
    for (;;) {
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: try again shortly rather than spin.
                incoming_.setEnabled(false);
                acceptPause_.start();
            }
            return;
        }
        if (!PeerIsThisUser(fd.get())) {
            Q_EMIT peerDropped(QStringLiteral("a peer of another user"));
            continue;
        }
        new Peer(*this, std::move(fd));
    }
}

QString LocalHandOffServer::defaultSocketPath() {
    return QFileInfo(LockFileInstance::defaultLockPath()).absolutePath() +
           QStringLiteral("/VimbraUploader");
}

} // namespace vimbra
