#include "capture/TDwmWindows.h"
#include "capture/DwmWindowPicker.h"
#include "capture/TTopMostWindow.h"
#include "platform/fake/FakeDesktopWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

QSize screenSize() {
    return QGuiApplication::primaryScreen()->geometry().size();
}

TEST(TTopMostWindowTest, ChangesFireBeforeAndAfterTheWindowIsMoved) {
    fake::FakeDesktopWindows desktop;
    QWidget form;
    TTopMostWindow top(&form, desktop);
    EXPECT_FALSE(top.AlwaysOnTop());
    std::vector<std::string> seen;
    QObject::connect(&top, &TTopMostWindow::OnBeforeChange, [&](QObject* sender) {
        EXPECT_EQ(sender, &top);
        seen.push_back("before:" + std::to_string(desktop.keptAbove.size()));
    });
    QObject::connect(&top, &TTopMostWindow::OnAfterChange, [&](QObject*) {
        seen.push_back("after:" + std::to_string(desktop.keptAbove.size()));
    });
    top.setAlwaysOnTop(true);
    top.setAlwaysOnTop(true); // no change: nothing happens
    top.setAlwaysOnTop(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"before:0", "after:1", "before:1", "after:2"}));
    ASSERT_EQ(desktop.keptAbove.size(), 2u);
    EXPECT_EQ(desktop.keptAbove[0], std::make_pair(static_cast<QWidget*>(&form), true));
    EXPECT_EQ(desktop.keptAbove[1], std::make_pair(static_cast<QWidget*>(&form), false));
}

TEST(TDwmWindowsTest, CreatedTinyAndTopmostThenStartCoversTheScreen) {
    fake::FakeDesktopWindows desktop;
    desktop.windows = {{100, QStringLiteral("one")}};
    TDwmWindows picker(desktop);
    const QSize screen = screenSize();
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("DwmWindows"));
    EXPECT_EQ(picker.geometry(), QRect(screen.width() - 3, 0, 3, 3));
    EXPECT_LT(picker.windowOpacity(), 0.01);
    EXPECT_TRUE(picker.TopMostWindow1->AlwaysOnTop());
    EXPECT_EQ(picker.model(), nullptr);

    picker.Start();
    EXPECT_EQ(picker.geometry(), QRect(QPoint(0, 0), screen));
    EXPECT_EQ(picker.windowOpacity(), 1.0);
    ASSERT_NE(picker.model(), nullptr);
    EXPECT_EQ(picker.model()->Thumbs().size(), 2u);
    EXPECT_EQ(desktop.lastExcluded, static_cast<NativeWindow>(picker.winId()));
}

TEST(TDwmWindowsTest, EscapeClosesOnReleaseNotOnPress) {
    fake::FakeDesktopWindows desktop;
    TDwmWindows picker(desktop);
    picker.Start();
    picker.show();
    QSignalSpy closed(&picker, &TDwmWindows::closed);
    QTest::keyPress(&picker, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);
    QTest::keyRelease(&picker, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(picker.PickedWindow(), NativeWindow{0});
    EXPECT_EQ(desktop.renderer, nullptr) << "closing releases the live pictures";
    EXPECT_EQ(desktop.liveWhenReleased, 0) << "and unregisters each first";
}

// The picker runs modally; the user's clicks arrive while pickWindow waits.
NativeWindow pickWithClick(fake::FakeDesktopWindows& desktop, Qt::MouseButton button, QPoint at) {
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TDwmWindows*>(w); picker && picker->isVisible()) {
                QTest::mouseMove(picker, at);
                QTest::mouseRelease(picker, Qt::MiddleButton, {}, at); // ignored
                QTest::mouseRelease(picker, button, {}, at);
            }
    });
    DwmWindowPicker picker(desktop);
    return picker.pickWindow(nullptr);
}

TEST(TDwmWindowsTest, PickWindowReturnsTheClickedWindowOrZeroOnCancel) {
    fake::FakeDesktopWindows desktop;
    desktop.windows = {{100, QStringLiteral("one")}, {101, QStringLiteral("two")}};
    const QSize s = screenSize(); // K = 2: window 101 is top right
    const QPoint topRight(s.width() * 3 / 4, s.height() / 4);
    EXPECT_EQ(pickWithClick(desktop, Qt::LeftButton, topRight), NativeWindow{101});
    EXPECT_EQ(desktop.activated, std::vector<NativeWindow>{101});
    EXPECT_EQ(pickWithClick(desktop, Qt::RightButton, topRight), NativeWindow{0});
    EXPECT_EQ(desktop.activated.size(), 1u);
}

} // namespace
} // namespace vimbra
