// The X11 screen grabber, F11 and clipboard pictures against a real X server with a window
// manager (run by x11_capture_e2e.sh under Xvfb and openbox).
#include "platform/linux/desktop/QtClipboard.h"
#include "platform/linux/x11/X11HotKey.h"
#include "platform/linux/x11/X11ScreenGrabber.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace vimbra {
namespace {

constexpr int kWait = 20000; // ms; every wait ends as soon as its condition holds

Display* Dpy() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// A picture whose every pixel differs from its neighbours, so an offset or a lost row shows.
QImage Pattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 11) & 0xff, (x * y + 3) & 0xff));
    return image;
}

// A window showing a picture, one to one.
class PictureWindow : public QWidget {
public:
    explicit PictureWindow(QImage picture, Qt::WindowFlags flags = {})
        : QWidget(nullptr, flags), picture_(std::move(picture)) {
        setFixedSize(picture_.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QKeyCombination lastKey;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }
    void keyPressEvent(QKeyEvent* event) override { lastKey = event->keyCombination(); }

private:
    QImage picture_;
};

// Shows the window at `at`, managed by the window manager and raised; false when it does not
// come up with its frame.
bool ShowFramed(QWidget& window, QPoint at) {
    window.move(at);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, kWait))
        return false;
    window.raise();
    return QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, kWait);
}

// The client area in root coordinates.
QRect ClientRect(const QWidget& w) {
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

bool Mapped(WId window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(Dpy(), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The top-left corner of the window manager's frame around a client, on the root window.
QPoint FramePosition(WId client) {
    Window window = client;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(Dpy(), window, &root, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        window = parent;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(Dpy(), window, &attributes) == 0)
        return {};
    return {attributes.x, attributes.y};
}

Window FocusedWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(Dpy(), &focus, &revert);
    return focus;
}

void Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    ASSERT_TRUE(process.waitForFinished(kWait)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString();
}

void Key(const QString& key) {
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// Moves a window as the user does, by asking the window manager.
void MoveThroughWindowManager(WId window, QPoint place) {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(window),
         QString::number(place.x()), QString::number(place.y())});
}

TEST(X11Capture, ScreenRectanglesArePixelExact) {
    X11ScreenGrabber grabber;
    ASSERT_TRUE(grabber.available());
    EXPECT_EQ(grabber.virtualDesktop(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(grabber.primaryMonitor(), QRect(0, 0, 1280, 800));

    const QImage pattern = Pattern(QSize(97, 61));
    PictureWindow window(pattern, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    window.move(203, 117);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWait));
    const QRect rect(QPoint(203, 117), pattern.size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grabber.grabScreen(rect) == pattern; }, kWait));

    // Beyond the screen's edge the picture keeps its size and is black there.
    const QImage edge = grabber.grabScreen(QRect(1270, 790, 20, 20));
    ASSERT_EQ(edge.size(), QSize(20, 20));
    EXPECT_EQ(edge.pixel(15, 15), qRgb(0, 0, 0));
    EXPECT_TRUE(grabber.grabScreen(QRect()).isNull());
}

// The picker is offered only where the server draws its live pictures (Composite, DAMAGE and
// RENDER): picker_extensions_e2e.sh runs this on servers without one of them, named in
// E2E_SERVER_LACKS; here the full server offers it.
TEST(X11Capture, PickerIsOfferedOnlyWithCompositeDamageAndRender) {
    const QString lacking = qEnvironmentVariable("E2E_SERVER_LACKS");
    EXPECT_EQ(X11WindowSystem().windowPickerAvailable(), lacking.isEmpty())
        << "server without " << lacking.toStdString();
}

TEST(X11Capture, WindowGrabIsTheRaisedFrameAroundTheClient) {
    X11ScreenGrabber grabber;
    const QImage pattern = Pattern(QSize(160, 90));
    PictureWindow target(pattern);
    target.setWindowTitle(QStringLiteral("target"));
    target.move(300, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target, kWait));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return target.frameGeometry() != target.geometry(); }, kWait));
    // Another window on top of it: the grab raises the target first.
    PictureWindow cover(QImage(400, 300, QImage::Format_RGB32));
    cover.move(250, 150);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, kWait));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ClientRect(cover).intersects(target.frameGeometry()); }, kWait));

    const QImage grabbed = grabber.grabWindow(target.winId());
    const QRect frame = target.frameGeometry();
    const QRect client = ClientRect(target);
    ASSERT_EQ(grabbed.size(), frame.size());
    EXPECT_GT(frame.height(), client.height()); // the title bar is in
    EXPECT_EQ(grabbed.copy(QRect(client.topLeft() - frame.topLeft(), client.size())), pattern);

    EXPECT_EQ(grabber.grabWindow(grabber.desktopWindow()).size(), QSize(1280, 800));
    EXPECT_TRUE(grabber.grabWindow(0).isNull());
    WId gone = 0;
    {
        QWidget shortLived;
        shortLived.show();
        gone = shortLived.winId();
    }
    EXPECT_TRUE(grabber.grabWindow(gone).isNull());
    EXPECT_TRUE(grabber.windowTitle(gone).isEmpty());
}

TEST(X11Capture, TitlesPreferUtf8NamesAndAreCut) {
    X11ScreenGrabber grabber;
    QWidget window;
    window.show();
    const WId id = window.winId();
    struct Case {
        const char* what;
        QString netName;   // _NET_WM_NAME, UTF-8; none when null
        QByteArray wmName; // WM_NAME as Latin-1 STRING; none when null
        QString expected;
    };
    const QString longTitle(300, QChar(u'é'));
    const Case cases[] = {
        {"UTF-8 name", QStringLiteral(u"Ωμέγα – Karte"), "plain", QStringLiteral(u"Ωμέγα – Karte")},
        {"old name only", {}, QByteArray("Caf\xe9 menu"), QStringLiteral(u"Café menu")},
        {"cut to 254", longTitle, {}, longTitle.left(254)},
        {"no name", {}, {}, QString()},
    };
    const Atom netName = XInternAtom(Dpy(), "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(Dpy(), "UTF8_STRING", False);
    for (const Case& c : cases) {
        XDeleteProperty(Dpy(), id, netName);
        XDeleteProperty(Dpy(), id, XA_WM_NAME);
        if (!c.netName.isNull()) {
            const QByteArray bytes = c.netName.toUtf8();
            XChangeProperty(Dpy(), id, netName, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<int>(bytes.size()));
        }
        if (!c.wmName.isNull())
            XChangeProperty(Dpy(), id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.wmName.constData()),
                            static_cast<int>(c.wmName.size()));
        EXPECT_EQ(grabber.windowTitle(id), c.expected) << c.what;
    }
}

TEST(X11Capture, ActivationBringsWindowsToTheFrontAndBackFromMinimised) {
    X11ScreenGrabber grabber;
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second, kWait));
    grabber.activateWindow(first.winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grabber.activeWindow() == first.winId(); }, kWait));

    second.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Mapped(second.winId()); }, kWait));
    grabber.activateWindow(second.winId());
    // A capture right after the activation waits until the window is back.
    EXPECT_FALSE(grabber.grabWindow(second.winId()).isNull());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Mapped(second.winId()) && grabber.activeWindow() == second.winId(); }, kWait));
}

TEST(X11Capture, ParkedWindowIsOffTheScreenUntilUnparked) {
    X11ScreenGrabber grabber;
    QImage green(500, 400, QImage::Format_RGB32);
    green.fill(qRgb(0, 160, 0));
    PictureWindow backdrop(green, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    backdrop.move(100, 100);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop, kWait));
    backdrop.lower(); // below the managed windows
    PictureWindow own(Pattern(QSize(200, 150)));
    ASSERT_TRUE(ShowFramed(own, QPoint(200, 200)));
    const QRect client = ClientRect(own);
    const QPoint place = own.pos();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grabber.grabScreen(client) != green.copy(0, 0, 200, 150); }, kWait));

    grabber.park(&own);
    EXPECT_FALSE(Mapped(own.winId()));
    QImage under(client.size(), QImage::Format_RGB32);
    under.fill(qRgb(0, 160, 0));
    EXPECT_EQ(grabber.grabScreen(client), under); // what lies below, not the parked window

    grabber.unpark(&own);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Mapped(own.winId()) && own.pos() == place; }, kWait));
}

// Another program below repaints only a while after it is uncovered (its window has no
// background, so our window's pixels stay until it draws): parking waits until it has drawn, so
// the grab shows its picture and never the parked window's leftovers.
TEST(X11Capture, ParkingWaitsForAProgramBelowThatRepaintsLate) {
    X11ScreenGrabber grabber;
    QProcess painter;
    painter.start(QCoreApplication::applicationDirPath() + QStringLiteral("/slow_painter"),
                  {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("500"),
                   QStringLiteral("400"), QStringLiteral("00a000"), QStringLiteral("200")});
    ASSERT_TRUE(painter.waitForStarted(kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return painter.readAllStandardOutput().contains("painted"); },
                                kWait));
    PictureWindow own(Pattern(QSize(200, 150)));
    ASSERT_TRUE(ShowFramed(own, QPoint(200, 200)));
    const QRect client = ClientRect(own);
    QImage under(client.size(), QImage::Format_RGB32);
    under.fill(qRgb(0, 160, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabber.grabScreen(client) != under; }, kWait));

    grabber.park(&own);
    EXPECT_EQ(grabber.grabScreen(client), under);
    grabber.unpark(&own);
    painter.closeWriteChannel();
    EXPECT_TRUE(painter.waitForFinished(kWait));
}

// A window the program never placed itself (placed by the window manager, then moved by the user
// through it) comes back where it was too, not where the window manager would place a new one.
TEST(X11Capture, ParkedWindowComesBackWhereTheUserMovedIt) {
    X11ScreenGrabber grabber;
    PictureWindow own(Pattern(QSize(200, 150)));
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.frameGeometry() != own.geometry(); }, kWait));
    const QPoint placed = own.pos();
    MoveThroughWindowManager(own.winId(), placed + QPoint(317, 211));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.pos() != placed; }, kWait));
    const QPoint place = own.pos();

    grabber.park(&own);
    ASSERT_FALSE(Mapped(own.winId()));
    grabber.unpark(&own);
    // Where the server shows it once it is back (the window's own idea of its place lags behind).
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mapped(own.winId()); }, kWait));
    EXPECT_EQ(FramePosition(own.winId()), place);
}

TEST(X11Capture, F11ArrivesWhateverLocksAreOnAndNotOnceReleased) {
    X11HotKey hotKey;
    QSignalSpy pressed(&hotKey, &GlobalHotKey::pressed);
    ASSERT_TRUE(hotKey.grabF11());
    for (const QString& lock :
         {QString(), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}) {
        if (!lock.isEmpty())
            Key(lock);
        Key(QStringLiteral("F11"));
        EXPECT_TRUE(pressed.wait(kWait)) << lock.toStdString();
        if (!lock.isEmpty())
            Key(lock);
    }
    EXPECT_EQ(pressed.count(), 3);

    // Given back: F11 reaches the window in front again, and no longer us.
    ASSERT_TRUE(hotKey.releaseF11());
    PictureWindow front(Pattern(QSize(50, 50)));
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() == front.winId(); }, kWait));
    Key(QStringLiteral("F11"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return front.lastKey.key() == Qt::Key_F11; }, kWait));
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 3);
}

TEST(X11Capture, F11HeldByAnotherClientIsRefusedNotFatal) {
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hotkey_holder"), {});
    ASSERT_TRUE(holder.waitForReadyRead(kWait));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    X11HotKey hotKey;
    EXPECT_FALSE(hotKey.grabF11());
    EXPECT_TRUE(hotKey.releaseF11());

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(kWait));
    EXPECT_TRUE(hotKey.grabF11()); // free again
    EXPECT_TRUE(hotKey.releaseF11());
}

// Pictures another program offers in any image type; text turns the picture off.
TEST(X11Capture, ClipboardSeesPicturesOfOtherPrograms) {
    QtClipboard clipboard;
    QSignalSpy changed(&clipboard, &Clipboard::changed);
    QTemporaryDir dir;
    const QImage pattern = Pattern(QSize(33, 21));
    std::vector<std::unique_ptr<QProcess>> servers; // xclip serves until another owner comes
    auto offer = [&](const QString& type, const QString& file) {
        auto xclip = std::make_unique<QProcess>();
        xclip->start(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), type, QStringLiteral("-i"), file});
        servers.push_back(std::move(xclip));
    };
    for (const char* format : {"png", "bmp"}) {
        const QString file = dir.filePath(QStringLiteral("p.") + QLatin1String(format));
        ASSERT_TRUE(pattern.save(file, format));
        const qsizetype before = changed.count();
        offer(QStringLiteral("image/") + QLatin1String(format), file);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return changed.count() > before && clipboard.hasImage(); }, kWait))
            << format;
        EXPECT_EQ(clipboard.image().convertToFormat(QImage::Format_RGB32), pattern) << format;
    }
    const QString text = dir.filePath(QStringLiteral("t.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just text");
    file.close();
    const qsizetype before = changed.count();
    offer(QStringLiteral("UTF8_STRING"), text);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return changed.count() > before && !clipboard.hasImage(); }, kWait));
    for (auto& server : servers)
        server->kill(), server->waitForFinished();
}

} // namespace
} // namespace vimbra
