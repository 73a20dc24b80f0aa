// The area selection where the desktop hands over one picture of every screen (Wayland): one
// full-screen window per screen, each showing its screen's part of the picture at the screen's own
// scale, the crop taken in the picture's pixels. Run on two offscreen screens at scales 2 and 1.
#include "capture/ScreenAreaSelector.h"
#include "CropWizardSupport.h"
#include "capture/TCropWizardFS.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace vimbra {
namespace {

void DragOn(TCropWizardFS& window, QPointF from, QPointF to) {
    QWidget* image = window.image1();
    SendMouse(image, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(image, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(image, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

// The selection window shown on a screen, once every window is up.
void OnceShown(std::function<void(TCropWizardFS& primary, TCropWizardFS& other)> action) {
    QTimer::singleShot(0, [action] {
        TCropWizardFS* windows[2] = {nullptr, nullptr};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* crop = qobject_cast<TCropWizardFS*>(w); crop && crop->isVisible())
                windows[crop->screen() == QGuiApplication::primaryScreen() ? 0 : 1] = crop;
        ASSERT_NE(windows[0], nullptr);
        ASSERT_NE(windows[1], nullptr);
        action(*windows[0], *windows[1]);
    });
}

class ScreenAreaSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() != 2 || screens[0]->devicePixelRatio() != 2)
            GTEST_SKIP() << "needs the two offscreen screens of screens-mixed.json";
        ASSERT_EQ(screens[0]->geometry(), QRect(0, 0, 320, 200));
        ASSERT_EQ(screens[1]->geometry(), QRect(640, 0, 160, 100));
    }
    // The desktop's picture: each screen at its place with its own pixels, 640 x 400 of the
    // first, 160 x 100 of the second beside it.
    const QImage picture = Screenshot(800, 400);
    ScreenAreaSelector selector;
};

TEST_F(ScreenAreaSelectorTest, EachScreenShowsItsPartAtItsOwnScale) {
    OnceShown([](TCropWizardFS& primary, TCropWizardFS& other) {
        EXPECT_EQ(primary.windowTitle(), QStringLiteral("Cropped Capture"));
        EXPECT_TRUE(primary.windowState().testFlag(Qt::WindowFullScreen));
        EXPECT_TRUE(other.windowState().testFlag(Qt::WindowFullScreen));
        EXPECT_EQ(primary.image1()->size(), QSize(320, 200));
        EXPECT_EQ(other.image1()->size(), QSize(160, 100));
        // Points 10,20 to 40,50 of the scaled screen are its device pixels 20,40 to 81,101.
        DragOn(primary, {40, 50}, {10, 20});
    });
    const QImage chosen = selector.selectArea(picture, QRect(), false, nullptr);
    EXPECT_EQ(chosen, picture.copy(20, 40, 61, 61));
    // Every window has gone with the selection.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TCropWizardFS*>(w) && w->isVisible());

    OnceShown([](TCropWizardFS&, TCropWizardFS& other) { DragOn(other, {5, 6}, {24, 30}); });
    EXPECT_EQ(selector.selectArea(picture, QRect(), false, nullptr),
              picture.copy(640 + 5, 6, 20, 25));
}

TEST_F(ScreenAreaSelectorTest, EscapeOnOneScreenCancelsOnAll) {
    OnceShown([](TCropWizardFS&, TCropWizardFS& other) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&other, &escape);
    });
    EXPECT_TRUE(selector.selectArea(picture, QRect(), false, nullptr).isNull());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TCropWizardFS*>(w) && w->isVisible());
}

TEST_F(ScreenAreaSelectorTest, OnlyThePrimaryScreenWhenAsked) {
    const QImage primaryPart = picture.copy(0, 0, 640, 400);
    QTimer::singleShot(0, [] {
        int shown = 0;
        TCropWizardFS* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* crop = qobject_cast<TCropWizardFS*>(w); crop && crop->isVisible()) {
                ++shown;
                window = crop;
            }
        ASSERT_EQ(shown, 1);
        EXPECT_EQ(window->screen(), QGuiApplication::primaryScreen());
        // The last point's second half is the screen's last device pixel.
        DragOn(*window, {0, 0}, {319.5, 199.5});
    });
    EXPECT_EQ(selector.selectArea(primaryPart, QRect(), true, nullptr), primaryPart);
}

} // namespace
} // namespace vimbra
