#include "controls/FormPlacement.h"
#include "platform/fake/FakePlatform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>

namespace vimbra {
namespace {

// Stored positions anywhere in the integer range, including the limits: a position that puts
// the window on a screen is used, any other leaves the window where it is.
TEST(FormPlacement, StoredPositionIsUsedOnlyWhenTheWindowOverlapsAScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = 200;
    const int h = 100;
    struct Case {
        qint64 left;
        qint64 top;
        bool used;
    };
    const Case cases[] = {
        {10, 20, true},
        {screen.x() - w + 1, screen.y() - h + 1, true}, // one pixel on the screen
        {screen.x() - w, 20, false},                    // touching the left edge only
        {screen.right() + 1, 20, false},
        {INT_MAX, INT_MAX, false},
        {INT_MAX, 0, false},
        {0, INT_MAX, false},
        {INT_MAX - w + 1, 0, false},
        {INT_MIN, INT_MIN, false},
        {INT_MIN, 0, false},
        {0, INT_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top);
        fake::MemoryPreferenceStore store;
        store.setValue(QStringLiteral("Form_Left"), QString::number(c.left));
        store.setValue(QStringLiteral("Form_Top"), QString::number(c.top));
        QWidget window;
        window.resize(w, h);
        window.move(30, 40);
        EXPECT_EQ(RestorePlacement(window, store, QStringLiteral("Form")), c.used);
        EXPECT_EQ(window.pos(), c.used ? QPoint(int(c.left), int(c.top)) : QPoint(30, 40));
    }
}

} // namespace
} // namespace vimbra
