#pragma once
#include "platform/HandOffChannel.h"
#include "platform/HandOffFraming.h"
#include "platform/UniqueFd.h"
#include "platform/linux/handoff/LocalSocketAddress.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

#include <sys/types.h>

namespace vimbra {

class StartLock;

// What one peer of the hand-off channel may take.
struct LocalHandOffLimits {
    qsizetype maxMessageBytes = HandOffMaxMessageBytes;
    int stallMs = 5000; // time a peer has for each message (and for saying nothing more)
};

// The hand-off channel's receiving end: a local socket that only this user can reach. Every
// peer is read without blocking; one that sends something other than a well-formed message,
// more than the cap, or does not complete a message in time is dropped.
class LocalHandOffServer final : public QObject, public HandOffServer {
    Q_OBJECT
public:
    using Limits = LocalHandOffLimits;

    explicit LocalHandOffServer(QString socketPath, Limits limits = {}, QObject* parent = nullptr);
    ~LocalHandOffServer() override;

    // Listens at the socket path with user-only access. A socket file left behind by a killed
    // program is replaced; one that a live server answers on is not.
    // A path too long for a socket file gives a new random abstract name instead, written
    // beside the path for the senders.
    bool listen(QString& error) override;
    // The start lock of the sender that started this program, handed down to it: held until the
    // first listen() has been tried, so that other senders hand their files to this program
    // instead of starting another, also when that sender is gone.
    void holdStartLock(std::shared_ptr<StartLock> lock);
    // Stops listening at once: the socket goes, and peers that are still connected are cut off
    // unanswered. listen() may start again.
    void close() override;
    const QString& socketPath() const { return path_; }
    // Peers connected right now.
    int peerCount() const;

    // "VimbraUploader" in the per-user runtime folder that also holds the single-instance lock.
    static QString defaultSocketPath();

Q_SIGNALS:
    // A peer was cut off; `reason` says why.
    void peerDropped(const QString& reason);

private:
    class Peer;
    friend class Peer;
    bool startListening(QString& error);
    void accept();
    quint32 handle(const HandOffRequest& request) const { return deliver(request); }

    QString path_;
    Limits limits_;
    UniqueFd listener_;
    QSocketNotifier incoming_{QSocketNotifier::Read};
    // Accepting pauses briefly when the process is out of descriptors.
    QTimer acceptPause_;
    // The socket file this server made, removed when it goes if nobody replaced it meanwhile.
    dev_t fileDevice_ = 0;
    ino_t fileInode_ = 0;
    LocalSocketAddress address_; // where it listens
    std::shared_ptr<StartLock> startLock_;
    // Parent of the peers; declared last so that the peers go first.
    QObject peers_;
};

} // namespace vimbra
