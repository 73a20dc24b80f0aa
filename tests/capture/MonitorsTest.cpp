// The area selection and the window picker on scaled monitors and on several monitors, the
// primary not at the desktop's corner. Runs on the offscreen platform with the monitors of a
// configuration file and a scale factor (see CMakeLists.txt); the monitors are read from that
// file in device pixels, and the windows' places are checked in device pixels as the platform
// window has them.
#include "CropWizardSupport.h"
#include "capture/CropImageView.h"
#include "capture/DwmWindowPicker.h"
#include "capture/TCropWizardFS.h"
#include "capture/TDwmWindows.h"
#include "platform/fake/FakeCapture.h"
#include "platform/fake/FakeDesktopWindows.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>

#include <string>
#include <vector>

namespace vimbra {
namespace {

// The monitors of the configuration file, in device pixels, the primary first.
std::vector<QRect> ConfiguredMonitors() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString key = QStringLiteral("configfile=");
    const qsizetype at = platform.indexOf(key);
    if (at < 0)
        return {};
    QFile file(platform.mid(at + key.size()).section(QLatin1Char(':'), 0, 0));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QRect> monitors;
    const QJsonArray screens =
        QJsonDocument::fromJson(file.readAll())[QStringLiteral("screens")].toArray();
    for (const QJsonValue& s : screens)
        monitors.emplace_back(s[QStringLiteral("x")].toInt(), s[QStringLiteral("y")].toInt(),
                              s[QStringLiteral("width")].toInt(),
                              s[QStringLiteral("height")].toInt());
    return monitors;
}

QRect BoundingBox(const std::vector<QRect>& monitors) {
    QRect box;
    for (const QRect& m : monitors)
        box |= m;
    return box;
}

qreal Scale() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// Where the platform window is, in device pixels.
QRect NativeGeometry(QWidget& window) {
    return window.windowHandle()->handle()->geometry();
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// A device pixel of a window at (0, 0) as the toolkit gives it to the window: divided by the
// scale.
QPointF PointOf(QPoint pixel) {
    return QPointF(pixel) / Scale();
}

// Covers `pixels`: from its top-left corner on, or from a pixel before it where the scale gives
// no point on the very pixel, and by at most a point more.
void ExpectCovers(const QRect& native, const QRect& pixels) {
    const QPoint before = pixels.topLeft() - native.topLeft();
    EXPECT_TRUE(before.x() >= 0 && before.y() >= 0 && before.x() < Scale() && before.y() < Scale())
        << Describe(native) << " for " << Describe(pixels);
    EXPECT_GE(native.right(), pixels.right()) << Describe(native) << " for " << Describe(pixels);
    EXPECT_GE(native.bottom(), pixels.bottom()) << Describe(native) << " for " << Describe(pixels);
    EXPECT_LE(native.right(), pixels.right() + Scale() + 1) << Describe(native);
    EXPECT_LE(native.bottom(), pixels.bottom() + Scale() + 1) << Describe(native);
}

TEST(CropWizardMonitors, CoversEachMonitorAndTheWholeDesktopAndCropsTheirDevicePixels) {
    const std::vector<QRect> monitors = ConfiguredMonitors();
    ASSERT_FALSE(monitors.empty());
    ASSERT_EQ(QGuiApplication::screens().size(), static_cast<qsizetype>(monitors.size()));
    std::vector<QRect> targets = monitors;
    targets.push_back(BoundingBox(monitors));
    for (const QRect& target : targets) {
        SCOPED_TRACE("scale " + std::to_string(Scale()) + ", target " + Describe(target));
        const QImage screenshot = Screenshot(target.width(), target.height());
        TCropWizardFS window(screenshot);
        window.prepare(target, target == monitors.front());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect native = NativeGeometry(window);
        ExpectCovers(native, target);
        // From a pixel near the corner to the very last pixel, as the device gives the pointer
        // to the window.
        const QPoint from(3, 4);
        const QPoint to(target.width() - 1, target.height() - 1);
        const QPoint toWindow = target.topLeft() - native.topLeft();
        QWidget* image = window.image1();
        SendMouse(image, QEvent::MouseButtonPress, PointOf(from + toWindow), Qt::LeftButton);
        SendMouse(image, QEvent::MouseMove, PointOf((from + to) / 2 + toWindow), Qt::LeftButton);
        SendMouse(image, QEvent::MouseButtonRelease, PointOf(to + toWindow), Qt::LeftButton);
        EXPECT_EQ(window.result(), screenshot.copy(QRect(from, to)));
    }
}

// Where the window system names the device pixel of a mouse event, the selection takes it rather
// than the toolkit's position, which on X11 comes rounded to a whole point: at a fractional scale
// that misses pixels (the screen's last one among them) or lands on the next one.
TEST(CropWizardMonitors, TakesThePixelTheWindowSystemNames) {
    const QRect primary = ConfiguredMonitors().at(0);
    const QImage screenshot = Screenshot(primary.width(), primary.height());
    fake::FakePointerPixels pointer;
    TCropWizardFS window(screenshot, nullptr, &pointer);
    window.prepare(primary, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint toWindow = primary.topLeft() - NativeGeometry(window).topLeft();
    const auto send = [&](QEvent::Type type, QPoint pixel) {
        pointer.pixel = pixel + toWindow;
        SendMouse(window.image1(), type, QPointF((PointOf(pixel + toWindow)).toPoint()),
                  Qt::LeftButton);
    };
    const QPoint from(2, 3);
    const QPoint to(primary.width() - 1, primary.height() - 1);
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, (from + to) / 2);
    send(QEvent::MouseButtonRelease, to);
    EXPECT_EQ(window.result(), screenshot.copy(QRect(from, to)));
}

// The lightened screenshot is shown one picture pixel per device pixel, the selection as its
// negative, with no stale pixel after a drag that grows, shrinks and turns the rectangle.
TEST(CropWizardMonitors, ShowsTheScreenshotPixelForPixelWhileDragging) {
    const QRect primary = ConfiguredMonitors().at(0);
    const QImage screenshot = Screenshot(primary.width(), primary.height());
    TCropWizardFS window(screenshot);
    window.prepare(primary, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* image = static_cast<CropImageView*>(window.image1());
    SendMouse(image, QEvent::MouseButtonPress, PointOf({101, 61}), Qt::LeftButton);
    QRect before = window.selection().selection();
    const QPoint steps[] = {{400, 281}, {261, 161}, {41, 21}, {103, 300}};
    for (QPoint at : steps) {
        SendMouse(image, QEvent::MouseMove, PointOf(at), Qt::LeftButton);
        const QRect after = window.selection().selection();
        EXPECT_EQ(after, QRect(QPoint(qMin(101, at.x()), qMin(61, at.y())),
                               QPoint(qMax(101, at.x()), qMax(61, at.y()))));
        // Every pixel whose state the step changed lies in what is repainted.
        const QRegion changed = image->changedRegion(before, QRect());
        const QRegion flipped = QRegion(before).xored(QRegion(after));
        for (const QRect& r : flipped)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ASSERT_TRUE(changed.contains(PointOf({x, y}).toPoint()) ||
                                changed.contains(QPoint(qFloor(x / Scale()), qFloor(y / Scale()))))
                        << "pixel (" << x << ", " << y << ") not repainted";
        before = after;

        const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(shown.width(), screenshot.width());
        ASSERT_GE(shown.height(), screenshot.height());
        QPoint first;
        const QPoint text = PointOf(at).toPoint();
        EXPECT_EQ(WrongPixels(shown, screenshot, after,
                              QRect(text - QPoint(21, -4), QSize(100, 30)), Scale(), &first),
                  0)
            << "after the move to (" << at.x() << ", " << at.y() << "), first at (" << first.x()
            << ", " << first.y() << ")";
    }
    SendMouse(image, QEvent::MouseButtonRelease, PointOf({103, 300}), Qt::LeftButton);
    EXPECT_EQ(window.result(), screenshot.copy(QRect(QPoint(101, 61), QPoint(103, 300))));
}

// The picker covers the primary monitor at its own place; its cells and pictures are in device
// pixels, and a click picks the window whose cell is under it.
TEST(PickerMonitors, CoversThePrimaryAndPicksTheWindowUnderTheClick) {
    const QRect primary = ConfiguredMonitors().at(0);
    fake::FakeDesktopWindows desktop;
    desktop.windows = {{100, QStringLiteral("one")}, {101, QStringLiteral("two")}};
    QSize pixels;
    {
        TDwmWindows picker(desktop);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        const QRect tiny = NativeGeometry(picker);
        EXPECT_EQ(tiny.top(), primary.top()) << "created at the primary's top right";
        EXPECT_GE(tiny.left(), primary.right() - 3 * Scale() - 1) << Describe(tiny);
        EXPECT_LE(tiny.right(), primary.right() + 1) << Describe(tiny);
        picker.Start();
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        ExpectCovers(NativeGeometry(picker), primary);
        pixels = NativeGeometry(picker).size();
        EXPECT_EQ(picker.devicePixels(), pixels);
        ASSERT_NE(desktop.renderer, nullptr);
        // The backdrop, the first picture, covers the window's device pixels.
        const auto backdrop = desktop.renderer->live.begin()->second;
        EXPECT_EQ(backdrop.source, desktop.desktop);
        EXPECT_EQ(backdrop.dest, QRect(QPoint(0, 0), pixels));
    }

    // K = 2: window 101 is top right. Its cell, in device pixels, from what was drawn.
    QRect cell;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TDwmWindows*>(w); picker && picker->isVisible()) {
                for (const auto& [id, r] : desktop.renderer->live)
                    if (r.source == 101)
                        cell = r.dest;
                // A point of the cell's right end, where points and pixels part most.
                const QPoint at = PointOf(QPoint(cell.right() - 2, cell.center().y())).toPoint();
                QTest::mouseMove(picker, at);
                EXPECT_EQ(desktop.renderer->opacityOf(101), 255) << "lit under the mouse";
                EXPECT_EQ(desktop.renderer->opacityOf(100), 175);
                QTest::mouseRelease(picker, Qt::LeftButton, {}, at);
                if (picker->isVisible())
                    picker->close(); // the click missed every cell: no pick
            }
    });
    DwmWindowPicker picker(desktop);
    EXPECT_EQ(picker.pickWindow(nullptr), NativeWindow{101});
    const int w = pixels.width() / 2; // device pixels
    const int h = pixels.height() / 2;
    EXPECT_EQ(cell, QRect(w + 5, 0, w - 15, h)) << Describe(cell);
}

} // namespace
} // namespace vimbra
