// KWin's own screenshot interface over a private session bus, with KWin played by the test: the
// pixels over the pipe (also more than a pipe holds, written after the answer), the caption, a
// refusal that sends the grabber to the portal for good, and answers that do not agree.
#include "platform/linux/portal/KWinScreenShot.h"

#include "PrivateSessionBus.h"
#include "platform/linux/portal/PortalScreenGrabber.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

namespace vimbra {
namespace {

QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255));
    return image;
}

// `window` with a translucent shadow around it, as KWin takes a window with its frame: `left`
// and `top` pixels of shadow before it, more after.
QImage Shadowed(const QImage& window, int left, int top) {
    QImage picture(window.width() + left + 9, window.height() + top + 11, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 0, 70));
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            picture.setPixel(x + left, y + top, window.pixel(x, y));
    return picture;
}

// The raw form KWin writes: rows of `stride` bytes.
QByteArray Raw(const QImage& image, int stride) {
    QByteArray bytes(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), image.width() * 4, bytes.data() + y * stride);
    return bytes;
}

QVariantMap Description(const QImage& image, int stride) {
    return {{QStringLiteral("type"), QStringLiteral("raw")},
            {QStringLiteral("width"), uint(image.width())},
            {QStringLiteral("height"), uint(image.height())},
            {QStringLiteral("stride"), uint(stride)},
            {QStringLiteral("format"), uint(QImage::Format_ARGB32)},
            {QStringLiteral("windowId"), QStringLiteral("{window-1}")}};
}

// KWin's screenshot object: answers with `picture`, writing its pixels from a thread of its own
// once the answer is out, or refuses as KWin refuses programs it does not know.
class FakeScreenShot2 : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.ScreenShot2")
public:
    ~FakeScreenShot2() override {
        if (writer.joinable())
            writer.join();
    }
    QImage picture;
    bool refuse = false;
    int calls = 0;
    QString lastMethod;
    QVariantMap lastOptions;
    std::thread writer;

public Q_SLOTS:
    QVariantMap CaptureActiveWindow(const QVariantMap& options, const QDBusUnixFileDescriptor& pipe,
                                    const QDBusMessage& message) {
        return answer(QStringLiteral("CaptureActiveWindow"), options, pipe, message);
    }
    QVariantMap CaptureWorkspace(const QVariantMap& options, const QDBusUnixFileDescriptor& pipe,
                                 const QDBusMessage& message) {
        return answer(QStringLiteral("CaptureWorkspace"), options, pipe, message);
    }

private:
    QVariantMap answer(const QString& method, const QVariantMap& options,
                       const QDBusUnixFileDescriptor& pipe, const QDBusMessage& /*message*/) {
        ++calls;
        lastMethod = method;
        lastOptions = options;
        if (refuse) {
            sendErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"),
                           QStringLiteral("The process is not authorized to take a screenshot"));
            return {};
        }
        const int stride = picture.width() * 4 + 8; // rows padded, as KWin may
        if (writer.joinable())
            writer.join();
        writer = std::thread([fd = ::dup(pipe.fileDescriptor()), bytes = Raw(picture, stride)] {
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
        });
        return Description(picture, stride);
    }
};

// KWin's main object: the window's caption.
class FakeKWin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin")
public Q_SLOTS:
    QVariantMap getWindowInfo(const QString& id) {
        if (id != QLatin1String("{window-1}"))
            return {};
        return {{QStringLiteral("caption"), QStringLiteral("Report — Editor")},
                {QStringLiteral("width"), 37.0},
                {QStringLiteral("height"), 21.0}};
    }
};

class KWinScreenShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QString why; !bus.start(why))
            GTEST_SKIP() << why.toStdString();
    }
    FakeScreenShot2& serve() {
        kwinBus = bus.connect(QStringLiteral("kwin"));
        EXPECT_TRUE(kwinBus->registerObject(QString::fromLatin1(KWinScreenShot::kPath), &shots,
                                            QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(kwinBus->registerObject(QStringLiteral("/KWin"), &kwin,
                                            QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(kwinBus->registerService(QString::fromLatin1(KWinScreenShot::kService)));
        return shots;
    }

    PrivateSessionBus bus;
    std::optional<QDBusConnection> kwinBus;
    FakeScreenShot2 shots;
    FakeKWin kwin;
};

TEST_F(KWinScreenShotTest, TheActiveWindowWithItsFrameAndCaptionAndTheWholeDesktop) {
    FakeScreenShot2& fake = serve();
    PortalScreenGrabber grabber(bus.connect(QStringLiteral("program")));

    // The frame comes with a shadow, which is not the window's.
    fake.picture = Shadowed(Pattern(37, 21), 6, 4);
    const QImage window = grabber.grabWindow(grabber.activeWindow());
    EXPECT_EQ(fake.lastMethod, QStringLiteral("CaptureActiveWindow"));
    EXPECT_TRUE(fake.lastOptions.value(QStringLiteral("include-decoration")).toBool());
    EXPECT_EQ(window, Pattern(37, 21));
    EXPECT_EQ(grabber.windowTitle(grabber.activeWindow()), QStringLiteral("Report — Editor"));

    // More than a pipe holds, written after the answer.
    fake.picture = Pattern(640, 400);
    const QImage desktop = grabber.grabScreen(grabber.virtualDesktop());
    EXPECT_EQ(fake.lastMethod, QStringLiteral("CaptureWorkspace"));
    EXPECT_EQ(desktop, fake.picture);
    for (const char* option : {"include-cursor", "native-resolution"}) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(fake.lastOptions.contains(QString::fromLatin1(option)));
    }
    EXPECT_FALSE(fake.lastOptions.value(QStringLiteral("include-cursor")).toBool());
    EXPECT_TRUE(fake.lastOptions.value(QStringLiteral("native-resolution")).toBool());
}

// Not granted: the portal stands in (here there is none, so its failure is what the user hears),
// and KWin is not asked again.
TEST_F(KWinScreenShotTest, ARefusalSendsEveryGrabToThePortal) {
    FakeScreenShot2& fake = serve();
    fake.refuse = true;
    const QDBusConnection program = bus.connect(QStringLiteral("program"));
    PortalScreenGrabber grabber(program);
    for (int grab = 0; grab < 2; ++grab) {
        SCOPED_TRACE(grab);
        const QImage window = grabber.grabWindow(grabber.activeWindow());
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(grabber.lastFailure().reason.contains(QStringLiteral("xdg-desktop-portal")))
            << grabber.lastFailure().reason.toStdString();
        EXPECT_TRUE(grabber.windowTitle(grabber.activeWindow()).isEmpty());
    }
    EXPECT_EQ(fake.calls, 1);
}

TEST(RawScreenShotImageTest, OnlyADescriptionThatAgreesWithThePixelsGivesAPicture) {
    const QImage picture = Pattern(5, 3);
    const int stride = 24;
    const QByteArray pixels = Raw(picture, stride);
    EXPECT_EQ(RawScreenShotImage(Description(picture, stride), pixels), picture);

    const struct {
        const char* what;
        const char* key;
        QVariant value;
        qsizetype cut; // bytes taken off the pixels
    } broken[] = {
        {"fewer bytes than described", nullptr, {}, 1},
        {"not raw", "type", QStringLiteral("png"), 0},
        {"rows shorter than the width", "stride", uint(19), 0},
        {"not a 32-bit format", "format", uint(QImage::Format_RGB16), 0},
        {"no width", "width", uint(0), 0},
        {"larger than any screen", "height", uint(40000), 0},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        QVariantMap description = Description(picture, stride);
        if (b.key != nullptr)
            description.insert(QString::fromLatin1(b.key), b.value);
        EXPECT_TRUE(RawScreenShotImage(description, pixels.left(pixels.size() - b.cut)).isNull());
    }
}

TEST(WithoutShadowTest, TheFrameAtTheTopLeftOfTheOpaquePixels) {
    const QImage window = Pattern(12, 8);
    QImage rounded = window;
    rounded.setPixel(0, 0, qRgba(10, 10, 10, 0)); // a rounded corner
    rounded.setPixel(11, 0, qRgba(10, 10, 10, 0));
    const QImage shadowed = Shadowed(rounded, 5, 3);
    EXPECT_EQ(WithoutShadow(shadowed, QSize(12, 8)), rounded);
    // The frame's size unknown: the box of the opaque pixels.
    EXPECT_EQ(WithoutShadow(shadowed, QSize()), rounded);
    // A frame said to be larger than the picture: what the picture holds of it.
    EXPECT_EQ(WithoutShadow(shadowed, QSize(500, 500)).size(), QSize(12 + 9, 8 + 11));
    // Nothing opaque (a translucent window): nothing to tell the frame by.
    QImage glass(20, 10, QImage::Format_ARGB32);
    glass.fill(qRgba(1, 2, 3, 100));
    EXPECT_EQ(WithoutShadow(glass, QSize(5, 5)), glass);
}

} // namespace
} // namespace vimbra

#include "KWinScreenShotTest.moc"
