// The desktop portal's screenshot over a private session bus (a dbus-daemon of the test's own),
// with the portal played by the test: each of its answers, and no portal at all.
#include "platform/linux/portal/PortalScreenshot.h"

#include "PrivateSessionBus.h"
#include "platform/linux/portal/PortalScreenGrabber.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vimbra {
namespace {

const QString kService = QString::fromLatin1(kPortalService);

// A request object of the portal: records whether the program closed it.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// The screenshot portal: answers each call as scripted, after the call has returned.
class FakeScreenshotPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit FakeScreenshotPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
    bool answer = true; // false: never answers
    uint code = 0;
    QString uri;
    // Where set, the Response carries these values instead (an answer of the wrong form).
    std::optional<QVariantList> malformed;
    // Runs as the call comes in (the desktop writing its file, say).
    std::function<void()> onCall;
    QVariantMap lastOptions;
    FakeRequest request;
    QString requestPath;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& /*parent*/, const QVariantMap& options,
                               const QDBusMessage& message) {
        lastOptions = options;
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                          .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        bus_.registerObject(requestPath, &request, QDBusConnection::ExportAllSlots);
        if (onCall)
            onCall();
        if (answer)
            QTimer::singleShot(0, this, [this] {
                QDBusMessage response = QDBusMessage::createSignal(
                    requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
                QVariantMap results;
                if (!uri.isNull())
                    results.insert(QStringLiteral("uri"), uri);
                if (malformed)
                    response.setArguments(*malformed);
                else
                    response << code << results;
                bus_.send(response);
            });
        return QDBusObjectPath(requestPath);
    }

private:
    QDBusConnection bus_;
};

class PortalScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        if (QString why; !bus.start(why))
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override { portal.reset(); }
    QDBusConnection connect(const QString& name) { return bus.connect(name); }
    // The portal, on a connection of its own named `name`.
    FakeScreenshotPortal& serve(const QString& name = QStringLiteral("portal")) {
        QDBusConnection c = connect(name);
        portal = std::make_unique<FakeScreenshotPortal>(c);
        EXPECT_TRUE(c.registerObject(QString::fromLatin1(kPortalPath), portal.get(),
                                     QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(c.registerService(kService));
        return *portal;
    }
    // A picture the desktop wrote for us.
    QString writePicture(const QImage& image) {
        const QString path = files.filePath(QStringLiteral("Screenshot.png"));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir files;
    PrivateSessionBus bus;
    std::unique_ptr<FakeScreenshotPortal> portal;
};

QImage Pattern() {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, 200));
    return image;
}

TEST_F(PortalScreenshotTest, TheDesktopsPictureIsReadAndItsFileRemoved) {
    FakeScreenshotPortal& fake = serve();
    const QString path = files.filePath(QStringLiteral("Screenshot.png"));
    // Written by the desktop once asked.
    fake.onCall = [this] { writePicture(Pattern()); };
    fake.uri = QUrl::fromLocalFile(path).toString();
    PortalScreenshot shot(connect(QStringLiteral("program")));
    const PortalPicture picture = shot.take(false);
    ASSERT_EQ(picture.outcome, PortalAnswer::Outcome::Success) << picture.error.toStdString();
    EXPECT_EQ(picture.image.convertToFormat(QImage::Format_RGB32), Pattern());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(fake.lastOptions.value(QStringLiteral("interactive")).toBool(), false);
    EXPECT_FALSE(fake.lastOptions.value(QStringLiteral("handle_token")).toString().isEmpty());
}

TEST_F(PortalScreenshotTest, EachAnswerOfTheDesktop) {
    const struct {
        const char* name;
        uint code;
        const char* uri; // nullptr: none given; "@": the test's own picture
        PortalAnswer::Outcome outcome;
        const char* error; // a part of the text for the user; empty: none at all
    } cases[] = {
        {"cancelled by the user", 1, nullptr, PortalAnswer::Outcome::Cancelled, ""},
        {"refused", 2, nullptr, PortalAnswer::Outcome::Refused,
         "the desktop refused the screenshot"},
        {"not a local file", 0, "https://127.0.0.1/shot.png", PortalAnswer::Outcome::Failed,
         "which is not a local file"},
        {"no address at all", 0, nullptr, PortalAnswer::Outcome::Failed, "not a local file"},
        {"a file that is gone", 0, "file:///nonexistent/shot.png", PortalAnswer::Outcome::Failed,
         "is not a file"},
    };
    FakeScreenshotPortal& fake = serve();
    PortalScreenshot shot(connect(QStringLiteral("program")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.code = c.code;
        fake.uri = c.uri != nullptr ? QString::fromUtf8(c.uri) : QString();
        const PortalPicture picture = shot.take(true);
        EXPECT_EQ(picture.outcome, c.outcome);
        EXPECT_TRUE(picture.image.isNull());
        if (*c.error == '\0')
            EXPECT_TRUE(picture.error.isEmpty()) << picture.error.toStdString();
        else
            EXPECT_TRUE(picture.error.contains(QString::fromUtf8(c.error)))
                << picture.error.toStdString();
        EXPECT_EQ(fake.lastOptions.value(QStringLiteral("interactive")).toBool(), true);
    }
}

TEST_F(PortalScreenshotTest, NoPortalOnTheBusNamesWhatToInstall) {
    const QDBusConnection program = connect(QStringLiteral("program"));
    PortalScreenshot shot(program);
    const PortalPicture picture = shot.take(false);
    EXPECT_EQ(picture.outcome, PortalAnswer::Outcome::NoPortal);
    EXPECT_TRUE(picture.error.contains(QStringLiteral("xdg-desktop-portal")));

    // The grabber does not offer captures at all then, and says why.
    PortalScreenGrabber grabber(program);
    EXPECT_FALSE(grabber.available());
    EXPECT_TRUE(grabber.unavailableReason().contains(QStringLiteral("xdg-desktop-portal")));
    serve();
    EXPECT_TRUE(PortalScreenGrabber(program).available());
}

TEST_F(PortalScreenshotTest, AWaitWithoutAnswerEndsOnCancelAndClosesTheDesktopsDialog) {
    FakeScreenshotPortal& fake = serve();
    fake.answer = false;
    PortalScreenGrabber grabber(connect(QStringLiteral("program")));
    // Cancelled once the request is under way, as the program does when it ends meanwhile.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fake.requestPath.isEmpty())
            grabber.cancel();
    });
    poll.start(5);
    const QImage image = grabber.grabScreen(grabber.virtualDesktop());
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(grabber.lastFailure().cancelled);
    EXPECT_TRUE(grabber.lastFailure().reason.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.request.closed; }, 5000));
}

TEST_F(PortalScreenshotTest, TheGrabberReportsTheDesktopsRefusal) {
    FakeScreenshotPortal& fake = serve();
    fake.code = 2;
    PortalScreenGrabber grabber(connect(QStringLiteral("program")));
    EXPECT_TRUE(grabber.grabWindow(grabber.activeWindow()).isNull());
    EXPECT_FALSE(grabber.lastFailure().cancelled);
    EXPECT_EQ(grabber.lastFailure().reason, QStringLiteral("the desktop refused the screenshot"));
    EXPECT_TRUE(fake.lastOptions.value(QStringLiteral("interactive")).toBool());
}

// The wait has no time limit, but it ends as soon as no answer can come: the portal left the bus
// after it took the request (it died), or it answered in a form it does not use.
TEST_F(PortalScreenshotTest, AWaitEndsWhenThePortalDiesOrAnswersInTheWrongForm) {
    FakeScreenshotPortal& dying = serve(QStringLiteral("dying"));
    dying.answer = false;
    // Its name goes after its reply to the call (both on its one connection, so in that order).
    dying.onCall = [this] {
        QTimer::singleShot(
            0, [this] { bus.connect(QStringLiteral("dying")).unregisterService(kService); });
    };
    PortalScreenGrabber grabber(connect(QStringLiteral("program")));
    EXPECT_TRUE(grabber.grabScreen(grabber.virtualDesktop()).isNull());
    EXPECT_FALSE(grabber.lastFailure().cancelled);
    EXPECT_TRUE(grabber.lastFailure().reason.contains(QStringLiteral("left the session bus")))
        << grabber.lastFailure().reason.toStdString();

    const struct {
        const char* name;
        QVariantList values;
    } forms[] = {
        {"the code only", {QVariant::fromValue(0U)}},
        {"the results as text", {QVariant::fromValue(0U), QStringLiteral("file:///x.png")}},
        {"the code as text", {QStringLiteral("0"), QVariantMap()}},
        {"no values", {}},
    };
    FakeScreenshotPortal& fake = serve();
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        fake.malformed = f.values;
        EXPECT_TRUE(grabber.grabWindow(grabber.activeWindow()).isNull());
        EXPECT_FALSE(grabber.lastFailure().cancelled);
        EXPECT_TRUE(grabber.lastFailure().reason.contains(QStringLiteral("form it does not use")))
            << grabber.lastFailure().reason.toStdString();
    }
}

// Quitting while the desktop's dialog is open ends the wait and closes the dialog before the
// program goes on to its end.
TEST_F(PortalScreenshotTest, QuittingEndsTheWaitAndClosesTheDesktopsDialog) {
    FakeScreenshotPortal& fake = serve();
    fake.answer = false;
    PortalScreenGrabber grabber(connect(QStringLiteral("program")));
    bool returned = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(grabber.grabWindow(grabber.activeWindow()).isNull());
        EXPECT_TRUE(grabber.lastFailure().cancelled);
        returned = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fake.requestPath.isEmpty())
            QCoreApplication::exit(0);
    });
    poll.start(5);
    QCoreApplication::exec();
    poll.stop();
    EXPECT_TRUE(returned);
    // Sent before the wait returned; the test's portal, served by this thread, takes it now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.request.closed; }, 5000));
}

// Pictures of a wide desktop: up to the program's bound of 100 megapixels (the toolkit alone
// refuses anything over 128 MB of pixels), and a clear refusal beyond it.
TEST_F(PortalScreenshotTest, ScreenshotsOfAWideDesktopAreRead) {
    FakeScreenshotPortal& fake = serve();
    PortalScreenshot shot(connect(QStringLiteral("program")));
    {
        // A 4K monitor beside a scaled one: 11520x4320, 199 MB of pixels.
        QImage wide(11520, 4320, QImage::Format_RGB32);
        wide.fill(qRgb(10, 200, 30));
        wide.setPixel(11519, 4319, qRgb(250, 0, 0));
        fake.uri = QUrl::fromLocalFile(writePicture(wide)).toString();
    }
    PortalPicture picture = shot.take(false);
    ASSERT_EQ(picture.outcome, PortalAnswer::Outcome::Success) << picture.error.toStdString();
    EXPECT_EQ(picture.image.size(), QSize(11520, 4320));
    EXPECT_EQ(picture.image.pixel(11519, 4319), qRgb(250, 0, 0));
    picture = {};

    // Over the bound: said so, and not read into memory.
    QImage tall(1, 32768, QImage::Format_RGB32);
    tall.fill(Qt::white);
    fake.uri = QUrl::fromLocalFile(writePicture(tall)).toString();
    picture = shot.take(false);
    EXPECT_EQ(picture.outcome, PortalAnswer::Outcome::Failed);
    EXPECT_TRUE(picture.error.contains(QStringLiteral("too large"))) << picture.error.toStdString();
}

// Only what the desktop made for this request is removed after reading. A file that was there
// before the request (the user's own picture), one reached through a symbolic link to a folder,
// or another user's file is read and left where it is.
TEST_F(PortalScreenshotTest, OnlyTheDesktopsOwnFileIsRemoved) {
    FakeScreenshotPortal& fake = serve();
    PortalScreenshot shot(connect(QStringLiteral("program")));
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("real")));
    ASSERT_EQ(symlink(QFile::encodeName(files.filePath(QStringLiteral("real"))).constData(),
                      QFile::encodeName(files.filePath(QStringLiteral("linked"))).constData()),
              0);
    const QImage pattern = Pattern();
    enum class When { BeforeTheRequest, ForTheRequest };
    const struct {
        const char* name;
        const char* file; // under the test's folder
        When when;
        bool otherUser;
        bool removed;
    } cases[] = {
        {"made for the request", "real/shot.png", When::ForTheRequest, false, true},
        {"the user's own picture", "real/mine.png", When::BeforeTheRequest, false, false},
        {"through a linked folder", "linked/shot2.png", When::ForTheRequest, false, false},
        {"another user's file", "real/theirs.png", When::ForTheRequest, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && geteuid() != 0) {
            std::cout << "skipped (needs root to give a file away): " << c.name << "\n";
            continue;
        }
        const QString path = files.filePath(QString::fromUtf8(c.file));
        const auto write = [&pattern, path, otherUser = c.otherUser] {
            EXPECT_TRUE(pattern.save(path, "PNG"));
            if (otherUser) {
                EXPECT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            }
        };
        fake.onCall = nullptr;
        if (c.when == When::BeforeTheRequest) {
            write();
            // The clock file times come from has moved on since.
            struct stat st {};
            ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] {
                timespec now{};
                clock_gettime(CLOCK_REALTIME_COARSE, &now);
                return now.tv_sec > st.st_ctim.tv_sec ||
                       (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
            }));
        } else {
            fake.onCall = write;
        }
        fake.uri = QUrl::fromLocalFile(path).toString();
        const PortalPicture picture = shot.take(false);
        ASSERT_EQ(picture.outcome, PortalAnswer::Outcome::Success) << picture.error.toStdString();
        EXPECT_EQ(picture.image.convertToFormat(QImage::Format_RGB32), pattern);
        EXPECT_EQ(QFile::exists(path), !c.removed);
    }
}

} // namespace
} // namespace vimbra

#include "PortalScreenshotTest.moc"
