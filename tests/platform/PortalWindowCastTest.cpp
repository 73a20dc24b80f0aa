// The picker's window through the desktop's screencast portal, with the portal played by the test
// on a private bus and the PipeWire stream by a fake reader: the calls in their order, the
// options, each answer of the desktop, and the session closed on every way out.
#include "platform/linux/portal/PortalWindowCast.h"
#include "platform/linux/portal/PortalScreenGrabber.h"

#include "PrivateSessionBus.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>

namespace vimbra {
namespace {

const QString kService = QString::fromLatin1(kPortalService);

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// The screencast portal: each request answered after its call has returned, Start as scripted.
class FakeCastPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes MEMBER sourceTypes)
    Q_PROPERTY(uint AvailableCursorModes MEMBER cursorModes)
    Q_PROPERTY(uint version MEMBER version)
public:
    explicit FakeCastPortal(QDBusConnection bus) : bus_(std::move(bus)) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, remote), 0);
    }
    ~FakeCastPortal() override {
        ::close(remote[0]);
        ::close(remote[1]);
    }
    uint sourceTypes = 1 | 2;
    uint cursorModes = 1 | 2;
    uint version = 4;
    uint startCode = 0;
    QVariant streams; // Start's "streams"; invalid: none given
    QStringList calls;
    QVariantMap selected; // SelectSources' options
    QString parentWindow;
    FakeSession session;
    int remote[2] = {-1, -1}; // [0] handed out as the PipeWire remote

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        calls << QStringLiteral("CreateSession");
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(Sender(message),
                     options.value(QStringLiteral("session_handle_token")).toString());
        bus_.registerObject(path, &session, QDBusConnection::ExportAllSlots);
        return answer(message, options, 0, {{QStringLiteral("session_handle"), path}});
    }
    QDBusObjectPath SelectSources(const QDBusObjectPath& /*session*/, const QVariantMap& options,
                                  const QDBusMessage& message) {
        calls << QStringLiteral("SelectSources");
        selected = options;
        return answer(message, options, 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath& /*session*/, const QString& parent,
                          const QVariantMap& options, const QDBusMessage& message) {
        calls << QStringLiteral("Start");
        parentWindow = parent;
        QVariantMap results;
        if (streams.isValid())
            results.insert(QStringLiteral("streams"), streams);
        return answer(message, options, startCode, results);
    }
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath& /*session*/,
                                               const QVariantMap& /*options*/) {
        calls << QStringLiteral("OpenPipeWireRemote");
        return QDBusUnixFileDescriptor(remote[0]);
    }

private:
    static QString Sender(const QDBusMessage& message) {
        QString sender = message.service().mid(1);
        return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    QDBusObjectPath answer(const QDBusMessage& message, const QVariantMap& options, uint code,
                           const QVariantMap& results) {
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(Sender(message), options.value(QStringLiteral("handle_token")).toString());
        QTimer::singleShot(0, this, [this, path, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << code << results;
            bus_.send(response);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection bus_;
};

// Stands for PipeWire: writes a mark into the remote it is given, so the test sees that it was
// the portal's, runs `meanwhile` as if the program went on during the wait, and gives the
// scripted picture or error.
class FakeReader final : public StreamFrameReader {
public:
    struct Log {
        int calls = 0;
        quint32 node = 0;
    };
    FakeReader(Log& log, QImage picture, QString error, std::function<void()> meanwhile = {})
        : log_(log), picture_(std::move(picture)), error_(std::move(error)),
          meanwhile_(std::move(meanwhile)) {}
    QImage readFrame(UniqueFd remote, quint32 node, QString& error) override {
        ++log_.calls;
        log_.node = node;
        EXPECT_EQ(::write(remote.get(), "!", 1), 1);
        if (meanwhile_)
            meanwhile_();
        error = error_;
        return picture_;
    }

private:
    Log& log_;
    QImage picture_;
    QString error_;
    std::function<void()> meanwhile_;
};

QImage Picture() {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    return image;
}

QVariant OneStream(quint32 node) {
    return QVariant::fromValue(
        QList<CastStream>{{node, {{QStringLiteral("size"), QVariant::fromValue(QSize(7, 5))}}}});
}

class PortalWindowCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<CastStream>();
        qDBusRegisterMetaType<QList<CastStream>>();
        QString why;
        if (!bus.start(why))
            GTEST_SKIP() << why.toStdString();
    }
    FakeCastPortal& serve() {
        QDBusConnection c = bus.connect(QStringLiteral("portal"));
        portal = std::make_unique<FakeCastPortal>(c);
        EXPECT_TRUE(c.registerObject(QString::fromLatin1(kPortalPath), portal.get(),
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllProperties));
        EXPECT_TRUE(c.registerService(kService));
        return *portal;
    }
    PortalWindowCast cast(QImage picture = Picture(), QString error = {}) {
        return PortalWindowCast(bus.connect(QStringLiteral("program")),
                                std::make_unique<FakeReader>(reads, picture, error));
    }

    PrivateSessionBus bus;
    std::unique_ptr<FakeCastPortal> portal;
    FakeReader::Log reads;
};

TEST_F(PortalWindowCastTest, TheChosenWindowsFrameIsReadAndTheSessionClosed) {
    const struct {
        uint cursorModes;
        QVariant cursorMode; // as asked for; invalid: not asked for at all
    } cases[] = {
        {1 | 2 | 4, 1U}, // hidden where the desktop can leave the pointer out
        {2 | 4, 2U},     // else drawn in
        {0, QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursorModes);
        FakeCastPortal& fake = serve();
        fake.cursorModes = c.cursorModes;
        fake.streams = OneStream(42);
        GrabFailure failure;
        const QImage picture = cast().chooseWindow(failure);
        EXPECT_EQ(picture, Picture());
        EXPECT_FALSE(failure.cancelled);
        EXPECT_TRUE(failure.reason.isEmpty()) << failure.reason.toStdString();
        EXPECT_EQ(fake.calls,
                  (QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectSources"),
                               QStringLiteral("Start"), QStringLiteral("OpenPipeWireRemote")}));
        EXPECT_EQ(fake.selected.value(QStringLiteral("types")), QVariant(2U));
        EXPECT_EQ(fake.selected.value(QStringLiteral("multiple")), QVariant(false));
        EXPECT_EQ(fake.selected.value(QStringLiteral("persist_mode")), QVariant(0U));
        EXPECT_EQ(fake.selected.value(QStringLiteral("cursor_mode")), c.cursorMode);
        EXPECT_TRUE(fake.parentWindow.isEmpty());
        EXPECT_EQ(reads.node, 42U);
        // The reader was handed the portal's own socket.
        char mark = 0;
        EXPECT_EQ(::read(fake.remote[1], &mark, 1), 1);
        EXPECT_EQ(mark, '!');
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake.session.closed; }, 5000));
    }
}

TEST_F(PortalWindowCastTest, EachWayOutClosesTheSessionAndSaysWhy) {
    const struct {
        const char* name;
        uint startCode;
        QVariant streams;
        const char* readError; // the reader gives no picture when set
        bool cancelled;
        const char* reason; // a part of it; empty: none at all
        int reads;
    } cases[] = {
        {"the user closed the chooser", 1, QVariant(), nullptr, true, "", 0},
        {"the desktop refused", 2, QVariant(), nullptr, false,
         "the desktop refused to share the window", 0},
        {"started without streams", 0, QVariant(), nullptr, false, "shared no window", 0},
        {"streams of another shape", 0, QVariant(QStringLiteral("42")), nullptr, false,
         "shared no window", 0},
        {"no frame came", 0, OneStream(7), "no picture within 10 seconds", false,
         "no picture within 10 seconds", 1},
    };
    FakeCastPortal& fake = serve();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.session.closed = false;
        fake.startCode = c.startCode;
        fake.streams = c.streams;
        reads = {};
        GrabFailure failure;
        const QImage picture =
            cast(c.readError != nullptr ? QImage() : Picture(),
                 c.readError != nullptr ? QString::fromUtf8(c.readError) : QString())
                .chooseWindow(failure);
        EXPECT_TRUE(picture.isNull());
        EXPECT_EQ(failure.cancelled, c.cancelled);
        if (*c.reason == '\0')
            EXPECT_TRUE(failure.reason.isEmpty()) << failure.reason.toStdString();
        else
            EXPECT_TRUE(failure.reason.contains(QString::fromUtf8(c.reason)))
                << failure.reason.toStdString();
        EXPECT_EQ(reads.calls, c.reads);
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake.session.closed; }, 5000));
    }
}

TEST_F(PortalWindowCastTest, ADesktopThatSharesNoSingleWindowIsNotAsked) {
    FakeCastPortal& fake = serve();
    fake.sourceTypes = 1; // monitors only
    GrabFailure failure;
    EXPECT_TRUE(cast().chooseWindow(failure).isNull());
    EXPECT_FALSE(failure.cancelled);
    EXPECT_EQ(failure.reason,
              QStringLiteral("this desktop does not share single windows with programs"));
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(PortalWindowCastTest, WithoutAPortalTheReasonNamesWhatToInstall) {
    GrabFailure failure;
    EXPECT_TRUE(cast().chooseWindow(failure).isNull());
    EXPECT_TRUE(failure.reason.contains(QStringLiteral("xdg-desktop-portal")))
        << failure.reason.toStdString();
}

TEST_F(PortalWindowCastTest, AskedAgainWhileItWaitsTheDesktopIsNotAskedTwice) {
    FakeCastPortal& fake = serve();
    fake.streams = OneStream(3);
    PortalWindowCast* running = nullptr;
    GrabFailure again;
    QImage second;
    PortalWindowCast cast(bus.connect(QStringLiteral("program")),
                          std::make_unique<FakeReader>(reads, Picture(), QString(), [&] {
                              // Once: the first read is where the program asks again.
                              if (PortalWindowCast* c = std::exchange(running, nullptr))
                                  second = c->chooseWindow(again);
                          }));
    running = &cast;
    GrabFailure failure;
    EXPECT_EQ(cast.chooseWindow(failure), Picture());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(again.cancelled);
    EXPECT_EQ(fake.calls.count(QStringLiteral("CreateSession")), 1);
    // Done, it asks again.
    EXPECT_EQ(cast.chooseWindow(failure), Picture());
    EXPECT_EQ(fake.calls.count(QStringLiteral("CreateSession")), 2);
}

// The picker button is offered once the desktop said it shares single windows, and only then.
TEST_F(PortalWindowCastTest, ThePickerIsOfferedWhereTheDesktopSharesWindows) {
    const struct {
        uint sourceTypes; // 0: no screencast at all
        bool offered;
    } cases[] = {{1 | 2, true}, {2, true}, {1, false}, {0, false}};
    const QDBusConnection program = bus.connect(QStringLiteral("program"));
    QObject bare; // a portal object without the screencast interface
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sourceTypes);
        if (c.sourceTypes != 0) {
            serve().sourceTypes = c.sourceTypes;
        } else {
            portal.reset();
            EXPECT_TRUE(bus.connect(QStringLiteral("portal"))
                            .registerObject(QString::fromLatin1(kPortalPath), &bare));
        }
        PortalScreenGrabber grabber(program);
        grabber.setWindowChooser([](GrabFailure&) { return QImage(); });
        EXPECT_FALSE(grabber.choosesWindowsItself()); // not before the desktop answered
        bool learned = false;
        grabber.learnWindowSharing([&] { learned = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return learned; }, 5000));
        EXPECT_EQ(grabber.choosesWindowsItself(), c.offered);
    }
}

} // namespace
} // namespace vimbra

#include "PortalWindowCastTest.moc"
