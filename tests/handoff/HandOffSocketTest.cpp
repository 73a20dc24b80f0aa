// The hand-off channel over the real local socket: who may connect, what is served, and that
// hostile or stalled peers are dropped while the event loop keeps running.
#include "RecordingTarget.h"
#include "app/handoff/HandOffPane.h"
#include "platform/HandOffFraming.h"
#include "platform/UniqueFd.h"
#include "platform/linux/handoff/LocalHandOffClient.h"
#include "platform/linux/handoff/LocalHandOffServer.h"
#include "uplog/QStringPrinter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vimbra;

namespace {

// A client driven from the test's own event loop (never blocking the server, which runs here).
struct TestPeer {
    QLocalSocket socket;
    explicit TestPeer(const QString& path) {
        socket.connectToServer(path);
        socket.waitForConnected(2000); // a local connect completes without the server's help
    }
    std::optional<quint32> reply(int ms = 5000) {
        (void)QTest::qWaitFor(
            [&] {
                return socket.bytesAvailable() >= HandOffReplyBytes ||
                       socket.state() == QLocalSocket::UnconnectedState;
            },
            ms);
        if (socket.bytesAvailable() < HandOffReplyBytes)
            return std::nullopt;
        return DecodeHandOffReply(socket.read(HandOffReplyBytes));
    }
    bool cutOff(int ms = 5000) {
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                               ms);
    }
    // Writes `piece` again and again, as the server takes it, until `total` bytes are queued or
    // the connection ends; never more than two pieces wait in the socket.
    void keepWriting(const QByteArray& piece, qint64 total) {
        const auto more = [this, piece, total] {
            while (queued < total && socket.bytesToWrite() < 2 * piece.size() &&
                   socket.state() == QLocalSocket::ConnectedState) {
                socket.write(piece);
                queued += piece.size();
            }
        };
        QObject::connect(&socket, &QLocalSocket::bytesWritten, more);
        more();
    }
    qint64 queued = 0; // by keepWriting
};

// SIGPIPE as the program has it: Qt's local sockets, which this test uses as peers, ignore it for
// the whole process.
class DefaultSigPipe {
public:
    DefaultSigPipe() {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &dfl, &old_);
    }
    ~DefaultSigPipe() { ::sigaction(SIGPIPE, &old_, nullptr); }
    DefaultSigPipe(const DefaultSigPipe&) = delete;
    DefaultSigPipe& operator=(const DefaultSigPipe&) = delete;

private:
    struct sigaction old_ {};
};

QByteArray BigEndian(quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

class HandOffSocket : public ::testing::Test {
protected:
    void start(int stallMs) {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<LocalHandOffServer>(
            dir.filePath(QStringLiteral("VimbraUploader")),
            LocalHandOffServer::Limits{HandOffMaxMessageBytes, stallMs});
        pane = std::make_unique<HandOffPane>(*server, target);
        QString error;
        ASSERT_TRUE(pane->Listen(error)) << error.toStdString();
        pane->Release();
    }
    QString picture(const QString& name) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }

    QTemporaryDir dir;
    RecordingTarget target;
    std::unique_ptr<LocalHandOffServer> server;
    std::unique_ptr<HandOffPane> pane;
};

} // namespace

TEST_F(HandOffSocket, SocketFileIsForThisUserOnly) {
    start(5000);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(server->socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << (st.st_mode & 0777);
    EXPECT_EQ(st.st_uid, ::geteuid());

    // Another user cannot connect, even through a folder open to all (where root may switch).
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray path = QFile::encodeName(server->socketPath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        const bool refused =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
            errno == EACCES;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HandOffSocket, ServesTextAndShowRequestsAndIgnoresAnotherId) {
    start(5000);
    const QString a = picture(QStringLiteral("a b.jpg"));
    TestPeer peer(server->socketPath());
    peer.socket.write(
        EncodeHandOffRequest({HandOffKindText, 71420, QStringLiteral("\"%1\" korvel").arg(a)}));
    EXPECT_EQ(peer.reply(), 0u);
    EXPECT_TRUE(target.events.isEmpty());

    // The same connection carries the next messages.
    peer.socket.write(
        EncodeHandOffRequest({HandOffKindText, HandOffId, QStringLiteral("\"%1\" korvel").arg(a)}));
    peer.socket.write(EncodeHandOffRequest({HandOffKindShow, HandOffId, {}}));
    EXPECT_EQ(peer.reply(), 1u);
    EXPECT_EQ(peer.reply(), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.events.size() >= 4; }));
    EXPECT_EQ(target.events,
              QStringList({QStringLiteral("add ") + a, QStringLiteral("host 1"),
                           QStringLiteral("arm"), QStringLiteral("show after files")}));
}

TEST_F(HandOffSocket, AStaleSocketFileIsReplacedButALiveServerIsNot) {
    start(5000);
    // A second server at the same path finds the first one answering.
    LocalHandOffServer second(server->socketPath());
    QString error;
    EXPECT_FALSE(second.listen(error));
    EXPECT_FALSE(error.isEmpty());
    // A socket file nobody answers on (the program was killed) is taken over.
    const QString path = server->socketPath();
    pane.reset();
    server.reset();
    ASSERT_EQ(::mknod(QFile::encodeName(path).constData(), S_IFSOCK | 0600, 0), 0);
    LocalHandOffServer third(path);
    EXPECT_TRUE(third.listen(error)) << error.toStdString();
}

// Hostile and stalled peers are cut off; meanwhile a well-behaved sender is served and a timer
// keeps ticking, so the window would stay responsive.
TEST_F(HandOffSocket, BadPeersAreDroppedWithoutHoldingUpOthers) {
    start(3000);
    QSignalSpy dropped(server.get(), &LocalHandOffServer::peerDropped);
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(10);

    // One byte, then nothing.
    TestPeer staller(server->socketPath());
    staller.socket.write("\0", 1);
    // Nothing at all.
    TestPeer silent(server->socketPath());
    // A length far above the cap.
    TestPeer announcer(server->socketPath());
    announcer.socket.write(BigEndian(100u << 20));
    // Garbage.
    TestPeer garbage(server->socketPath());
    garbage.socket.write("GET / HTTP/1.1\r\n\r\n");
    // 100 MB actually streamed behind a header at the cap: one capped message is read, then the
    // rest is refused; the sender is cut off long before it is done.
    TestPeer streamer(server->socketPath());
    const qint64 total = 100ll << 20;
    streamer.socket.write(BigEndian(HandOffMaxMessageBytes) + BigEndian(HandOffKindText) +
                          BigEndian(HandOffId));
    streamer.keepWriting(QByteArray(1 << 20, 'a'), total);

    EXPECT_TRUE(announcer.cutOff());
    EXPECT_TRUE(garbage.cutOff());
    EXPECT_TRUE(streamer.cutOff());
    EXPECT_LT(streamer.queued, total);

    // While the staller still waits for its deadline, a sender is served.
    const QString a = picture(QStringLiteral("a.jpg"));
    TestPeer good(server->socketPath());
    good.socket.write(EncodeHandOffRequest(
        {HandOffKindText, HandOffId, QLatin1Char('"') + a + QLatin1Char('"')}));
    EXPECT_EQ(good.reply(), 1u);
    EXPECT_EQ(staller.socket.state(), QLocalSocket::ConnectedState);
    // A sender that is done leaves; it is not one of the dropped peers (on a loaded machine its
    // own idle deadline could otherwise pass while the others are awaited).
    good.socket.disconnectFromServer();
    const int ticksBefore = ticks;

    EXPECT_TRUE(staller.cutOff());
    EXPECT_TRUE(silent.cutOff());
    EXPECT_GT(ticks, ticksBefore);
    EXPECT_EQ(dropped.size(), 5) << [&] {
        QStringList reasons;
        for (const auto& args : dropped)
            reasons << args.at(0).toString();
        return reasons.join(QStringLiteral("; ")).toStdString();
    }();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return target.events.contains(QStringLiteral("add ") + a); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->peerCount() == 0; }));
}

// A peer that keeps sending but never reads its replies: others are still served, only a bounded
// backlog of replies is kept for it, and its deadline cuts it off.
TEST_F(HandOffSocket, APeerThatNeverReadsItsRepliesIsCutOffWithoutHoldingUpOthers) {
    start(1000);
    int served = 0;
    server->setHandler([&](const HandOffRequest&) {
        ++served;
        return 1u;
    });
    QSignalSpy dropped(server.get(), &LocalHandOffServer::peerDropped);

    TestPeer flooder(server->socketPath());
    flooder.socket.setReadBufferSize(HandOffReplyBytes); // takes next to none of its replies
    const QByteArray batch = EncodeHandOffRequest({HandOffKindShow, HandOffId, {}}).repeated(4096);
    const qint64 total = 64ll << 20;
    flooder.keepWriting(batch, total);
    ASSERT_TRUE(QTest::qWaitFor([&] { return served > 1000; }));

    TestPeer good(server->socketPath());
    good.socket.write(EncodeHandOffRequest({HandOffKindShow, HandOffId, {}}));
    EXPECT_EQ(good.reply(), 1u);
    good.socket.disconnectFromServer();

    EXPECT_TRUE(flooder.cutOff(10000));
    EXPECT_LT(flooder.queued, total);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), QStringLiteral("does not take its replies"));
}

// The handler may wait in a nested event loop; a peer that leaves meanwhile is let go quietly,
// and its reply going nowhere does not take the program down.
TEST_F(HandOffSocket, APeerThatLeavesWhileItsMessageIsHandledIsLetGo) {
    const DefaultSigPipe sigPipe;
    start(5000);
    QSignalSpy dropped(server.get(), &LocalHandOffServer::peerDropped);
    TestPeer leaver(server->socketPath());
    bool handled = false;
    server->setHandler([&](const HandOffRequest&) {
        leaver.socket.abort();
        QEventLoop nested;
        QTimer::singleShot(0, &nested, &QEventLoop::quit);
        nested.exec();
        handled = true;
        return 1u;
    });
    leaver.socket.write(EncodeHandOffRequest({HandOffKindShow, HandOffId, {}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled && server->peerCount() == 0; }));
    EXPECT_EQ(dropped.size(), 0);

    server->setHandler([](const HandOffRequest&) { return 1u; });
    TestPeer next(server->socketPath());
    next.socket.write(EncodeHandOffRequest({HandOffKindShow, HandOffId, {}}));
    EXPECT_EQ(next.reply(), 1u);
}

// An ending program stops listening: the socket file goes, a peer whose message was not taken
// is cut off unanswered, and nobody can connect any more.
TEST_F(HandOffSocket, ClosingCutsOffWaitingPeersUnansweredAndRemovesTheSocket) {
    start(5000);
    TestPeer waiting(server->socketPath());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->peerCount() == 1; }));
    pane->Close();
    waiting.socket.write(EncodeHandOffRequest({HandOffKindShow, HandOffId, {}}));
    EXPECT_EQ(waiting.reply(), std::nullopt);
    EXPECT_TRUE(waiting.cutOff());
    EXPECT_FALSE(QFile::exists(server->socketPath()));
    TestPeer late(server->socketPath());
    EXPECT_NE(late.socket.state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(target.events.isEmpty());
}

// A runtime folder too deep for a socket file still gets one channel, in the abstract
// namespace, reached by the sender's client and refused to a second server.
TEST_F(HandOffSocket, ADeepRuntimeFolderFallsBackToAnAbstractName) {
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.filePath(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString path = deep + QStringLiteral("/VimbraUploader");
    LocalHandOffServer first(path);
    HandOffPane firstPane(first, target);
    firstPane.Release();
    QString error;
    ASSERT_TRUE(firstPane.Listen(error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    LocalHandOffServer second(path);
    EXPECT_FALSE(second.listen(error));
    // Another folder's channel is another name.
    LocalHandOffServer other(dir.filePath(QString(121, QLatin1Char('e'))));
    EXPECT_TRUE(other.listen(error)) << error.toStdString();

    const QString a = picture(QStringLiteral("a.jpg"));
    bool sent = false;
    std::thread sender([&] {
        LocalHandOffClient client(path);
        sent = client.connectToServer() &&
               client.send({HandOffKindText, HandOffId, QLatin1Char('"') + a + QLatin1Char('"')})
                       .value == 1;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.events.contains(QStringLiteral("arm")); }));
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(target.events, QStringList({QStringLiteral("add ") + a, QStringLiteral("arm")}));
}

namespace {
// The abstract name the channel once took for a deep path, made from the user id and the path
// alone: anyone could work it out and take it first.
QByteArray PredictableName(const QString& path) {
    return "vimbra-uploader-" + QByteArray::number(::geteuid()) + '-' +
           QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256)
               .toHex()
               .left(32);
}

// Binds and listens on an abstract name, accepting nobody; -1 when the name is taken.
int BindAbstract(const QByteArray& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                               static_cast<size_t>(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a sender reaches the server at `path` and has a picture taken (served by this thread's
// event loop meanwhile).
bool Reaches(const QString& path, const QString& picture) {
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread sender([&] {
        LocalHandOffClient client(path, 2000);
        sent =
            client.connectToServer() &&
            client.send({HandOffKindText, HandOffId, QLatin1Char('"') + picture + QLatin1Char('"')})
                    .value == 1;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done.load(); }, 10000);
    sender.join();
    return sent;
}

mode_t ModeBits(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

// The abstract name cannot be worked out and taken beforehand: a name taken by somebody else
// does not keep the program from listening, each listen has a new random name, written only
// for this user beside the path, and a name file anybody else could have written is not
// followed.
TEST_F(HandOffSocket, AnAbstractNameIsNewEachTimeAndWrittenForThisUserOnly) {
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.filePath(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString path = deep + QStringLiteral("/VimbraUploader");
    const QString nameFile = path + QStringLiteral(".name");
    const UniqueFd squatter(BindAbstract(PredictableName(path)));
    ASSERT_TRUE(squatter.valid());
    const QString a = picture(QStringLiteral("a.jpg"));

    QByteArray firstName;
    {
        LocalHandOffServer first(path);
        HandOffPane firstPane(first, target);
        firstPane.Release();
        QString error;
        ASSERT_TRUE(firstPane.Listen(error)) << error.toStdString();
        firstName = ReadBytes(nameFile);
        EXPECT_TRUE(firstName.startsWith("vimbra-uploader-")) << firstName.toStdString();
        EXPECT_NE(firstName.trimmed(), PredictableName(path));
        EXPECT_EQ(ModeBits(nameFile), 0600u);
        EXPECT_TRUE(Reaches(path, a));
    }
    EXPECT_FALSE(QFile::exists(nameFile)); // withdrawn as it stopped listening

    LocalHandOffServer second(path);
    HandOffPane secondPane(second, target);
    secondPane.Release();
    QString error;
    ASSERT_TRUE(secondPane.Listen(error)) << error.toStdString();
    const QByteArray secondName = ReadBytes(nameFile);
    EXPECT_NE(secondName, firstName);
    EXPECT_TRUE(Reaches(path, a));

    // The same name in a file others may read or write is not ours to follow.
    ASSERT_EQ(::chmod(QFile::encodeName(nameFile).constData(), 0644), 0);
    EXPECT_FALSE(Reaches(path, a));
    ASSERT_EQ(::chmod(QFile::encodeName(nameFile).constData(), 0600), 0);
    EXPECT_TRUE(Reaches(path, a));
}
