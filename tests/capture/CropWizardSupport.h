#pragma once
// Pictures and mouse events shared by the area selection tests.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>

namespace vimbra {

// Every pixel differs from its neighbours, so a crop one pixel off is caught.
inline QImage Screenshot(int width = 240, int height = 160) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * 7 + y * 11) % 256));
    return image;
}

inline int Lighter(int c) {
    return c + 150 * (255 - c) / 255;
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Pixels of what the screen shows that differ from the lightened screenshot with the
// selection (pixels) as its negative, leaving out the box of the size text (points).
inline int WrongPixels(const QImage& shown, const QImage& screenshot, const QRect& selected,
                       const QRect& textBox, qreal scale, QPoint* first) {
    const QRect leftOut = QRectF(textBox.x() * scale, textBox.y() * scale, textBox.width() * scale,
                                 textBox.height() * scale)
                              .toAlignedRect();
    int wrong = 0;
    for (int y = 0; y < screenshot.height(); ++y)
        for (int x = 0; x < screenshot.width(); ++x) {
            if (leftOut.adjusted(-2, -2, 2, 2).contains(x, y))
                continue;
            const QRgb src = screenshot.pixel(x, y);
            int r = Lighter(qRed(src)), g = Lighter(qGreen(src)), b = Lighter(qBlue(src));
            if (selected.contains(x, y))
                r = 255 - r, g = 255 - g, b = 255 - b;
            if (shown.pixel(x, y) != qRgb(r, g, b) && wrong++ == 0)
                *first = QPoint(x, y);
        }
    return wrong;
}

} // namespace vimbra
