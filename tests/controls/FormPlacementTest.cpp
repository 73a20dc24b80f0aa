#include "controls/FormPlacement.h"
#include "platform/fake/FakePlatform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace vimbra {
namespace {

// The window as RestorePlacement leaves it for a stored position: moved and used, or where it
// was (30, 40) and not used.
struct Restored {
    bool used;
    QPoint at;
};

Restored Restore(qint64 left, qint64 top, const QSize& size) {
    fake::MemoryPreferenceStore store;
    store.setValue(QStringLiteral("Form_Left"), QString::number(left));
    store.setValue(QStringLiteral("Form_Top"), QString::number(top));
    QWidget window;
    window.resize(size);
    window.move(30, 40);
    const bool used = RestorePlacement(window, store, QStringLiteral("Form"));
    return {used, window.pos()};
}

int TitleBarHeight() {
    QWidget window;
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
}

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
        const Restored r = Restore(c.left, c.top, QSize(w, h));
        EXPECT_EQ(r.used, c.used);
        if (!c.used) {
            EXPECT_EQ(r.at, QPoint(30, 40));
        }
    }
}

// A position that leaves the title bar off the screen, in height or in all but 100 pixels of its
// width, is moved the least that puts it back; any other is kept as stored.
TEST(FormPlacement, TitleBarIsKeptOnTheScreen) {
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(200, 100);
    const int bar = TitleBarHeight();
    ASSERT_GT(bar, 0);
    const QPoint o = a.topLeft();
    struct Case {
        const char* what;
        QPoint stored;
        QPoint at;
    };
    const Case cases[] = {
        {"ordinary", o + QPoint(10, 20), o + QPoint(10, 20)},
        {"in the corner", o, o},
        {"left part off, enough shown", o + QPoint(-100, 20), o + QPoint(-100, 20)},
        {"top above the screen", o + QPoint(10, -50), o + QPoint(10, 0)},
        {"only the bottom row on the screen", o + QPoint(10, -99), o + QPoint(10, 0)},
        {"both edges off", o + QPoint(-199, -99), o + QPoint(-100, 0)},
        {"top near the bottom", QPoint(a.x() + 10, a.bottom() - 2),
         QPoint(a.x() + 10, a.bottom() + 1 - bar)},
        {"title bar just fits at the bottom", QPoint(a.x() + 10, a.bottom() + 1 - bar),
         QPoint(a.x() + 10, a.bottom() + 1 - bar)},
        {"right end off", QPoint(a.right() - 50, a.y() + 20), QPoint(a.right() - 99, a.y() + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Restored r = Restore(c.stored.x(), c.stored.y(), size);
        EXPECT_TRUE(r.used);
        EXPECT_EQ(r.at, c.at);
    }
    // Wider and taller than the screen: only the top comes down.
    EXPECT_EQ(Restore(a.x() - 5, a.y() - 5, a.size() + QSize(100, 100)).at, o + QPoint(-5, 0));
}

// Two screens (screens.json): the primary 640x480 at (0, 0) and a smaller one, 320x240, right of
// it at (640, 0).
TEST(FormPlacementScreens, TitleBarIsKeptOnTheScreenItIsNearest) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const int bar = TitleBarHeight();
    const QSize size(200, 100);
    struct Case {
        const char* what;
        QPoint stored;
        QSize size;
        QPoint at;
    };
    const Case cases[] = {
        {"on the second screen", QPoint(700, 50), size, QPoint(700, 50)},
        {"narrow, title bar across both", QPoint(565, 50), QSize(150, 100), QPoint(565, 50)},
        {"above the second screen", QPoint(700, -40), size, QPoint(700, 0)},
        {"below the second screen's bottom", QPoint(700, 230), size, QPoint(700, 240 - bar)},
        {"across both, below the second's bottom", QPoint(560, 400), size, QPoint(540, 400)},
        {"off the second's right end", QPoint(900, 20), size, QPoint(860, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Restored r = Restore(c.stored.x(), c.stored.y(), c.size);
        EXPECT_TRUE(r.used);
        EXPECT_EQ(r.at, c.at);
    }
}

} // namespace
} // namespace vimbra
