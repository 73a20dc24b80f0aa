#pragma once
// What a pixelated area must look like: cut into blocks, each one colour, the rounded mean of
// the same block of the original, and each at least `minimum` pixels on a side. The block edges
// are read from the picture itself (where the colour changes along the area's first row and
// column), so the check does not depend on how the editor sizes its blocks.
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace vimbra::test {

// Empty when the area is pixelated so; else what is wrong.
inline QString PixelBlocksProblem(const QImage& out, const QImage& original, const QRect& area,
                                  int minimum) {
    if (!out.rect().contains(area) || !original.rect().contains(area))
        return QStringLiteral("the area is not inside both pictures");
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
                return QStringLiteral("a block of %1x%2 at %3,%4")
                    .arg(block.width())
                    .arg(block.height())
                    .arg(block.x())
                    .arg(block.y());
            long long sum[3] = {0, 0, 0};
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x) {
                    const QRgb p = original.pixel(x, y);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            const long long n = static_cast<long long>(block.width()) * block.height();
            const QRgb mean =
                qRgb(static_cast<int>((sum[0] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                     static_cast<int>((sum[2] + n / 2) / n));
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x)
                    if (out.pixel(x, y) != mean)
                        return QStringLiteral("pixel %1,%2 is not the mean of its block")
                            .arg(x)
                            .arg(y);
        }
    return {};
}

// Pixels outside `keep` that differ between two pictures of one size.
inline int ChangedOutside(const QImage& a, const QImage& b, const QRect& keep) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!keep.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

} // namespace vimbra::test
