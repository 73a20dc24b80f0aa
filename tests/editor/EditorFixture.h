#pragma once
// The editor's window on a small known picture, driven as a user would: keys on the picture,
// the pointer pressed, moved and released at device pixels of the screen.
#include "editor/EditorCanvas.h"
#include "editor/EditorWindow.h"
#include "support/PixelBlocks.h"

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

using vimbra::test::ChangedOutside;

inline ::testing::AssertionResult BlocksAreTheirOwnMeans(const QImage& out, const QImage& original,
                                                         const QRect& area, int minimum) {
    const QString problem = vimbra::test::PixelBlocksProblem(out, original, area, minimum);
    if (problem.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem.toStdString();
}

} // namespace vimbra::editor::test
