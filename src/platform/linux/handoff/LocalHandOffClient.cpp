#include "platform/linux/handoff/LocalHandOffClient.h"

#include "platform/HandOffFraming.h"
#include "platform/linux/handoff/LocalSocketAddress.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vimbra {

namespace {
QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits until the descriptor is ready for `events`; false when the deadline passes first.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the following call reports the error
    }
}
} // namespace

LocalHandOffClient::LocalHandOffClient(QString socketPath, int timeoutMs)
    : path_(std::move(socketPath)), timeoutMs_(timeoutMs) {}

bool LocalHandOffClient::connectToServer() {
    if (fd_.valid())
        return true;
    LocalSocketAddress address;
    if (!LocalSocketAddressToConnect(path_, address))
        return false;
    const QDeadlineTimer deadline(timeoutMs_);
    for (;;) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd.valid())
            return false;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.address),
                      address.length) == 0) {
            // A name in the abstract namespace can be taken by anyone (an old one of ours, seen
            // while it was in use): talk only to our own.
            if (!PeerIsThisUser(fd.get()))
                return false;
            fd_ = std::move(fd);
            return true;
        }
        // A full queue of a busy receiver: try again shortly, within the time limit.
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        ::usleep(10 * 1000);
    }
}

HandOffReply LocalHandOffClient::send(const HandOffRequest& request) {
    HandOffReply result;
    if (!fd_.valid()) {
        result.error = QStringLiteral("not connected to the running program");
        return result;
    }
    const QDeadlineTimer deadline(timeoutMs_);
    const QByteArray bytes = EncodeHandOffRequest(request);
    qsizetype written = 0;
    while (written < bytes.size()) {
        if (!WaitFor(fd_.get(), POLLOUT, deadline)) {
            result.error = QStringLiteral("the running program did not take the message in time");
            return result;
        }
        const ssize_t put = ::send(fd_.get(), bytes.constData() + written,
                                   static_cast<size_t>(bytes.size() - written), MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // The receiver closed before it had the whole message: it cannot have taken it.
            result.status = (errno == EPIPE || errno == ECONNRESET)
                                ? HandOffReply::Status::Unanswered
                                : HandOffReply::Status::Failed;
            result.error = QStringLiteral("the running program closed the connection: %1")
                               .arg(ErrorText(errno));
            fd_.reset();
            return result;
        }
        written += put;
    }
    char reply[HandOffReplyBytes];
    qsizetype got = 0;
    while (got < HandOffReplyBytes) {
        if (!WaitFor(fd_.get(), POLLIN, deadline)) {
            result.error = QStringLiteral("the running program did not answer in time");
            return result;
        }
        const ssize_t n =
            ::recv(fd_.get(), reply + got, static_cast<size_t>(HandOffReplyBytes - got), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            // Closed before answering: a receiver that takes a message answers it at once, so
            // this one was not taken (the program is ending).
            result.status = HandOffReply::Status::Unanswered;
            result.error = n == 0 ? QStringLiteral("the running program closed the connection")
                                  : QStringLiteral("the running program closed the connection: %1")
                                        .arg(ErrorText(errno));
            fd_.reset();
            return result;
        }
        got += n;
    }
    result.status = HandOffReply::Status::Answered;
    result.value = DecodeHandOffReply(QByteArrayView(reply, HandOffReplyBytes));
    return result;
}

} // namespace vimbra
