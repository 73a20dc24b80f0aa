#pragma once
// The editor's window on a small known picture, driven as a user would: keys on the picture,
// the pointer pressed, moved and released at device pixels of the screen.
#include "editor/EditorCanvas.h"
#include "editor/EditorWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace vimbra::editor::test {

// Every pixel different from its neighbours, so a mark that lands a pixel off shows.
inline QImage Fixture(int width = 120, int height = 90) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 5 + 40) & 0xff, (x ^ y) * 2 & 0xff));
    return image;
}

class EditorFixture : public ::testing::Test {
protected:
    void open(const QImage& picture = Fixture()) {
        fixture = picture;
        window = std::make_unique<EditorWindow>(picture, [this](const QString& q) {
            questions << q;
            return dropAnswer;
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // One capture pixel per device pixel, whatever the screen's scale.
        window->setZoom(1);
    }
    EditorCanvas& canvas() { return window->canvas(); }
    // The view's point over a device pixel of the picture (counted from its corner).
    QPointF at(QPointF device) { return device / canvas().devicePixelRatioF(); }
    void send(QEvent::Type type, QPointF device, Qt::MouseButtons buttons) {
        const QPointF p = at(device);
        QMouseEvent e(type, p, canvas().mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &e);
    }
    void drag(std::initializer_list<QPointF> path) {
        const QPointF* p = path.begin();
        send(QEvent::MouseButtonPress, *p, Qt::LeftButton);
        for (++p; p != path.end(); ++p)
            send(QEvent::MouseMove, *p, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, *(path.end() - 1), Qt::NoButton);
    }
    void click(QPointF device) { drag({device}); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&canvas(), k, mods);
    }
    QImage done() {
        key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible());
        return window->result();
    }
    const EditDocument& doc() { return window->session().document(); }

    QImage fixture;
    std::unique_ptr<EditorWindow> window;
    QStringList questions;
    bool dropAnswer = true;
};

// Pixels outside `keep` that differ between two pictures of one size.
inline int ChangedOutside(const QImage& a, const QImage& b, const QRect& keep) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!keep.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

// Whether every block of the pixelated area is one colour, the rounded mean of that block of
// the original, and at least `minimum` pixels on each side.
inline ::testing::AssertionResult BlocksAreTheirOwnMeans(const QImage& out, const QImage& original,
                                                         const QRect& area, int minimum) {
    // The block edges, read from the picture: where the colour changes along the first row
    // and the first column of the area.
    QVector<int> xs{area.left()}, ys{area.top()};
    for (int x = area.left() + 1; x <= area.right(); ++x)
        if (out.pixel(x, area.top()) != out.pixel(x - 1, area.top()))
            xs << x;
    for (int y = area.top() + 1; y <= area.bottom(); ++y)
        if (out.pixel(area.left(), y) != out.pixel(area.left(), y - 1))
            ys << y;
    xs << area.right() + 1;
    ys << area.bottom() + 1;
    for (int j = 0; j + 1 < ys.size(); ++j)
        for (int i = 0; i + 1 < xs.size(); ++i) {
            const QRect block(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
            if (block.width() < minimum || block.height() < minimum)
                return ::testing::AssertionFailure()
                       << "a block of " << block.width() << "x" << block.height();
            long sum[3] = {0, 0, 0};
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x) {
                    const QRgb p = original.pixel(x, y);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            const long n = long(block.width()) * block.height();
            const QRgb mean = qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n),
                                   int((sum[2] + n / 2) / n));
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x)
                    if (out.pixel(x, y) != mean)
                        return ::testing::AssertionFailure()
                               << "pixel " << x << "," << y << " is not its block's mean";
        }
    return ::testing::AssertionSuccess();
}

} // namespace vimbra::editor::test
