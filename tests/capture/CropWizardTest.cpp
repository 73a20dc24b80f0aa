// The area selection window on the offscreen platform: what it shows while dragging and which
// part of the screenshot it hands back.
#include "CropWizardSupport.h"
#include "capture/CropImageView.h"
#include "capture/CropWizardAreaSelector.h"
#include "capture/TCropWizardFS.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace vimbra {
namespace {

// Runs a whole drag in the coordinates of the image widget, which is where the window takes its
// mouse input. The events are sent synchronously, so on return the window has already handled the
// release and its result can be read.
void Drag(TCropWizardFS& window, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* image = window.image1();
    SendMouse(image, QEvent::MouseButtonPress, from, button);
    SendMouse(image, QEvent::MouseMove, (from + to) / 2, button);
    SendMouse(image, QEvent::MouseMove, to, button);
    SendMouse(image, QEvent::MouseButtonRelease, to, button);
}

// Sends the key straight to the target, so the tests don't depend on which widget has the keyboard
// focus.
void PressEscape(QWidget* target) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A window already on screen, showing the default 240 x 160 screenshot. The screenshot is declared
// before the window because members are built in that order and the window is made from it.
struct Shown {
    QImage screenshot = Screenshot();
    TCropWizardFS window{screenshot};
    Shown() {
        // The window gets an area of exactly the screenshot's size at the origin, so widget
        // coordinates and screenshot pixels are the same numbers in the tests using this fixture.
        // It has to be prepared before it is shown.
        window.prepare(QRect(QPoint(0, 0), screenshot.size()), false);
        window.show();
        // A constructor can't use the ASSERT macros, since they return from the function, so a
        // window that never appears is only recorded as a failure here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // What the window's backing store holds: the result of every partial repaint so far.
    QImage onScreen() {
        // The conversion gives the grabbed picture the screenshot's own format, so its pixels can
        // be compared directly with qRgb values, whose alpha is opaque.
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

struct DragCase {
    const char* name;
    QPoint from, to;
    Qt::MouseButton button;
    QRect crop; // of the 240 x 160 screenshot
};

class WizardDrags : public ::testing::TestWithParam<DragCase> {};

// The result must be cut from the original picture, not from what the window draws. Comparing with
// a copy of the screenshot catches both a shifted rectangle and altered colours.
TEST_P(WizardDrags, HandBackTheUnalteredPixelsOfTheRectangle) {
    const DragCase& c = GetParam();
    Shown s;
    Drag(s.window, c.from, c.to, c.button);
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_EQ(s.window.result(), s.screenshot.copy(c.crop))
        << "neither lightened nor inverted nor with the size text";
    EXPECT_EQ(s.window.result().size(), c.crop.size());
}

// Sizes count both ends: x 20 to 120 is 101 columns and y 30 to 90 is 61 rows. A release outside
// is cut at the edge, so a drag from (200, 120) keeps 240 - 200 = 40 columns and 160 - 120 = 40
// rows. Either button can draw the rectangle.
INSTANTIATE_TEST_SUITE_P(
    Directions, WizardDrags,
    ::testing::Values(
        DragCase{"DownRight", {20, 30}, {120, 90}, Qt::LeftButton, {20, 30, 101, 61}},
        DragCase{"UpLeft", {120, 90}, {20, 30}, Qt::LeftButton, {20, 30, 101, 61}},
        DragCase{"DownLeft", {120, 30}, {20, 90}, Qt::LeftButton, {20, 30, 101, 61}},
        DragCase{
            "UpRightWithTheRightButton", {20, 90}, {120, 30}, Qt::RightButton, {20, 30, 101, 61}},
        DragCase{"OnePixelWide", {50, 10}, {50, 150}, Qt::LeftButton, {50, 10, 1, 141}},
        DragCase{"ToTheLastColumnAndRow", {0, 0}, {239, 159}, Qt::LeftButton, {0, 0, 240, 160}},
        DragCase{"ReleasedBeyondTheRightAndBottom",
                 {200, 120},
                 {400, 300},
                 Qt::LeftButton,
                 {200, 120, 40, 40}},
        DragCase{"ReleasedBeyondTheTopLeft", {30, 40}, {-50, -60}, Qt::LeftButton, {0, 0, 31, 41}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CropWizard, ThePixelUnderTheMouseAtTheReleaseIsIncluded) {
    Shown s;
    Drag(s.window, {10, 10}, {20, 15});
    const QImage& crop = s.window.result();
    ASSERT_EQ(crop.size(), QSize(11, 6));
    // Columns 10 to 20 make 11 and rows 10 to 15 make 6, so the crop's last pixel (10, 5) is the
    // screenshot's (20, 15).
    EXPECT_EQ(crop.pixel(10, 5), s.screenshot.pixel(20, 15));
}

// Positions are cut down, not rounded: 20.7 is pixel 20 and 120.6 is pixel 120. Rounding both ends
// would give 21 to 121, again 101 columns, so the size alone would not show the mistake; the
// comparison of pixels does.
TEST(CropWizard, FractionsOfAPixelCountAsThePixelTheyAreIn) {
    Shown s;
    QWidget* image = s.window.image1();
    SendMouse(image, QEvent::MouseButtonPress, {20.7, 30.6}, Qt::LeftButton);
    // No move comes between press and release, so the release alone has to supply the end point.
    SendMouse(image, QEvent::MouseButtonRelease, {120.6, 90.7}, Qt::LeftButton);
    EXPECT_EQ(s.window.result(), s.screenshot.copy(20, 30, 101, 61));
}

// Each block opens its own window, because a click or Escape ends the selection for good.
TEST(CropWizard, ClickWithoutDraggingAndEscapeChooseNothing) {
    {
        Shown s;
        QWidget* image = s.window.image1();
        SendMouse(image, QEvent::MouseButtonPress, {40, 40}, Qt::RightButton);
        SendMouse(image, QEvent::MouseButtonRelease, {40, 40}, Qt::RightButton);
        EXPECT_FALSE(s.window.isVisible()) << "right click";
        EXPECT_TRUE(s.window.result().isNull());
        EXPECT_EQ(s.window.result(), QImage());
    }
    {
        Shown s;
        QWidget* image = s.window.image1();
        SendMouse(image, QEvent::MouseButtonPress, {40, 40}, Qt::LeftButton);
        SendMouse(image, QEvent::MouseMove, {90, 80}, Qt::LeftButton);
        PressEscape(&s.window);
        EXPECT_FALSE(s.window.isVisible()) << "Escape during a drag";
        EXPECT_TRUE(s.window.result().isNull());
        // The event is sent directly, so it reaches the widget although its window is already
        // hidden.
        SendMouse(image, QEvent::MouseButtonRelease, {90, 80}, Qt::LeftButton);
        EXPECT_TRUE(s.window.result().isNull()) << "a release after Escape chooses nothing";
    }
    {
        Shown s;
        PressEscape(&s.window);
        EXPECT_FALSE(s.window.isVisible()) << "Escape before a press";
        EXPECT_TRUE(s.window.result().isNull());
    }
}

// The screen shows the lightened screenshot with the selection as its negative; a drag that
// grows, shrinks and turns the rectangle leaves no stale pixels behind.
TEST(CropWizard, ScreenShowsLightenedPictureAndInvertedSelectionAfterEveryStep) {
    Shown s;
    QWidget* image = s.window.image1();
    SendMouse(image, QEvent::MouseButtonPress, {100, 60}, Qt::LeftButton);
    // Seen from the press at (100, 60), the mouse goes right and down, back closer, over to the
    // upper left, then to the lower right only one column away, and last to the upper right. Each
    // turn leaves old pixels that have to be restored.
    const QPoint steps[] = {{200, 140}, {130, 80}, {40, 20}, {101, 150}, {230, 10}};
    for (QPoint at : steps) {
        SendMouse(image, QEvent::MouseMove, at, Qt::LeftButton);
        const QImage shown = s.onScreen();
        ASSERT_GE(shown.width(), s.screenshot.width());
        // The length is passed along, so the conversion doesn't rely on a terminating zero.
        const QString label =
            QString::fromLatin1(s.window.selection().sizeText().data(),
                                static_cast<qsizetype>(s.window.selection().sizeText().size()));
        // Expected text is signed: at (40, 20) it reads -60x-40.
        EXPECT_EQ(label, QStringLiteral("%1x%2").arg(at.x() - 100).arg(at.y() - 60));
        QPoint first;
        // The area left out starts one pixel outside the white box, and WrongPixels widens it by
        // two more, so the box's border and text are not counted as wrong.
        EXPECT_EQ(WrongPixels(shown, s.screenshot, s.window.selection().selection(),
                              QRect(at.x() - 21, at.y() + 4, 100, 30), 1, &first),
                  0)
            << "after the move to (" << at.x() << ", " << at.y() << "), first at (" << first.x()
            << ", " << first.y() << ")";
        // The size text's white box starts 20 pixels left of and 5 below the mouse.
        const QPoint text(at.x() - 20, at.y() + 5);
        // Near the left or bottom edge the box's corner can fall outside the picture, where there
        // is no pixel to read.
        if (s.screenshot.rect().contains(text)) {
            EXPECT_EQ(shown.pixel(text), qRgb(255, 255, 255));
        }
    }
    SendMouse(image, QEvent::MouseButtonRelease, {230, 10}, Qt::LeftButton);
}

// The window covers exactly the capture rectangle it was given, on the primary monitor when
// asked. Runs on two screens (see CMakeLists.txt), the second left of and above the primary.
TEST(CropWizardScreens, CoversTheCaptureRectangle) {
    // The expected numbers hold only for this two-screen layout, so the test stops at once on
    // another. The negative desktop corner shows up a window that is simply placed at (0, 0).
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(desktop, QRect(-320, -200, 960, 680));
    for (bool primaryOnly : {false, true}) {
        const QRect area = primaryOnly ? primary : desktop;
        // The picture is as large as the area, so the image widget must fill the window exactly.
        const QImage screenshot = Screenshot(area.width(), area.height());
        TCropWizardFS window(screenshot);
        window.prepare(area, primaryOnly);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.geometry(), area) << "primary only: " << primaryOnly;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Cropped Capture"));
        EXPECT_EQ(window.image1()->geometry(), QRect(QPoint(0, 0), area.size()));
        if (primaryOnly) {
            EXPECT_EQ(window.screen(), QGuiApplication::primaryScreen());
        }
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        PressEscape(&window);
    }
}

// selectArea blocks until its window closes, so the input has to be queued before the call.
TEST(CropWizardAreaSelector, RunsModallyAndReturnsTheCropOrNothing) {
    const QImage screenshot = Screenshot();
    CropWizardAreaSelector selector;
    auto afterShown = [](auto action) {
        // A zero timer fires once the event loop runs, which here is the modal one inside
        // selectArea. By then the selection window is the active modal widget.
        QTimer::singleShot(0, [action] {
            auto* window = qobject_cast<TCropWizardFS*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            action(*window);
        });
    };
    // Dragged up and to the left: columns 10 to 70 make 61 and rows 20 to 50 make 31.
    afterShown([](TCropWizardFS& w) { Drag(w, {70, 50}, {10, 20}); });
    EXPECT_EQ(selector.selectArea(screenshot, QRect(0, 0, 240, 160), false, nullptr),
              screenshot.copy(10, 20, 61, 31));

    afterShown([](TCropWizardFS& w) { PressEscape(&w); });
    EXPECT_TRUE(selector.selectArea(screenshot, QRect(0, 0, 240, 160), true, nullptr).isNull());
    // Nothing is queued here to close a window, so an empty screenshot has to return without
    // waiting for input.
    EXPECT_TRUE(selector.selectArea(QImage(), QRect(0, 0, 240, 160), false, nullptr).isNull());
}

} // namespace
} // namespace vimbra
