#include "editor/Pixelate.h"

#include <QVector>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vimbra::editor {

int PixelBlockSize(QSize area) {
    return std::max(12, std::max(area.width(), area.height()) / 48);
}

QVector<int> BlockEdges(int length, int block) {
    const int n = std::max(1, length / std::max(1, block));
    QVector<int> edges(n + 1);
    for (int i = 0; i <= n; ++i)
        edges[i] = static_cast<int>(static_cast<std::int64_t>(i) * length / n);
    return edges;
}

PixelBlocks MeasureBlocks(const QImage& source, QRect area, int stride) {
    PixelBlocks b;
    area &= source.rect();
    if (area.isEmpty())
        return b;
    stride = std::max(1, stride);
    const int block = PixelBlockSize(area.size());
    b.xs = BlockEdges(area.width(), block);
    b.ys = BlockEdges(area.height(), block);
    for (int& x : b.xs)
        x += area.left();
    for (int& y : b.ys)
        y += area.top();
    const int nc = static_cast<int>(b.xs.size()) - 1;
    const int nr = static_cast<int>(b.ys.size()) - 1;
    b.colours.resize(static_cast<qsizetype>(nc) * nr);
    // Sums of each block of the current block row, channel by channel, and how many pixels.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(nc) * 4);
    for (int r = 0; r < nr; ++r) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = b.ys[r]; y < b.ys[r + 1]; y += stride) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int c = 0; c < nc; ++c) {
                std::uint64_t red = 0, green = 0, blue = 0, n = 0;
                for (int x = b.xs[c]; x < b.xs[c + 1]; x += stride, ++n) {
                    const QRgb p = line[x];
                    red += qRed(p);
                    green += qGreen(p);
                    blue += qBlue(p);
                }
                std::uint64_t* sum = &sums[static_cast<std::size_t>(c) * 4];
                sum[0] += red;
                sum[1] += green;
                sum[2] += blue;
                sum[3] += n;
            }
        }
        for (int c = 0; c < nc; ++c) {
            const std::uint64_t* sum = &sums[static_cast<std::size_t>(c) * 4];
            const std::uint64_t n = sum[3];
            b.colours[static_cast<qsizetype>(r) * nc + c] =
                qRgb(static_cast<int>((sum[0] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                     static_cast<int>((sum[2] + n / 2) / n));
        }
    }
    return b;
}

namespace {
// Writes the result for source pixel (x, y) at (x, y) - offset of the target.
void Pixelate(const QImage& source, QImage& target, QRect area, QPoint offset) {
    const PixelBlocks b = MeasureBlocks(source, area, 1);
    const int nc = static_cast<int>(b.xs.size()) - 1;
    for (int r = 0; r + 1 < b.ys.size(); ++r)
        for (int y = b.ys[r]; y < b.ys[r + 1]; ++y) {
            auto* line = reinterpret_cast<QRgb*>(target.scanLine(y - offset.y())) - offset.x();
            for (int c = 0; c < nc; ++c)
                std::fill(line + b.xs[c], line + b.xs[c + 1],
                          b.colours[static_cast<qsizetype>(r) * nc + c]);
        }
}
} // namespace

void PixelateArea(const QImage& source, QImage& target, QRect area) {
    area &= source.rect() & target.rect();
    if (!area.isEmpty())
        Pixelate(source, target, area, {});
}

QImage PixelatedTile(const QImage& source, QRect area) {
    area &= source.rect();
    if (area.isEmpty())
        return {};
    QImage tile(area.size(), QImage::Format_RGB32);
    Pixelate(source, tile, area, area.topLeft());
    return tile;
}

namespace {

// One box pass along rows (horizontal) of a picture held as channels, radius r, edges clamped.
void BoxPass(std::vector<int>& data, std::vector<int>& scratch, int w, int h, int r,
             bool horizontal) {
    const int len = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const int step = horizontal ? 1 : w;
    const int stride = horizontal ? w : 1;
    const int span = 2 * r + 1;
    for (int ch = 0; ch < 3; ++ch) {
        int* plane = data.data() + static_cast<std::size_t>(ch) * w * h;
        for (int l = 0; l < lines; ++l) {
            int* first = plane + static_cast<std::ptrdiff_t>(l) * stride;
            const auto at = [&](int i) { return first[std::clamp(i, 0, len - 1) * step]; };
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += at(i);
            for (int i = 0; i < len; ++i) {
                scratch[static_cast<std::size_t>(i)] = sum / span;
                sum += at(i + r + 1) - at(i - r);
            }
            for (int i = 0; i < len; ++i)
                first[i * step] = scratch[static_cast<std::size_t>(i)];
        }
    }
}

} // namespace

namespace {
void Blur(const QImage& source, QImage& target, QRect area, QPoint offset) {
    const int radius = std::max(3, std::min(area.width(), area.height()) / 16);
    const int w = area.width(), h = area.height();
    std::vector<int> data(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(area.top() + y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[area.left() + x];
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            data[i] = qRed(p);
            data[i + static_cast<std::size_t>(w) * h] = qGreen(p);
            data[i + 2 * static_cast<std::size_t>(w) * h] = qBlue(p);
        }
    }
    std::vector<int> scratch(static_cast<std::size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(data, scratch, w, h, radius, true);
        BoxPass(data, scratch, w, h, radius, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(target.scanLine(area.top() + y - offset.y()));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            line[area.left() + x - offset.x()] =
                qRgb(data[i], data[i + static_cast<std::size_t>(w) * h],
                     data[i + 2 * static_cast<std::size_t>(w) * h]);
        }
    }
}

} // namespace

void BlurArea(const QImage& source, QImage& target, QRect area) {
    area &= source.rect() & target.rect();
    if (!area.isEmpty())
        Blur(source, target, area, {});
}

QImage BlurredTile(const QImage& source, QRect area) {
    area &= source.rect();
    if (area.isEmpty())
        return {};
    QImage tile(area.size(), QImage::Format_RGB32);
    Blur(source, tile, area, area.topLeft());
    return tile;
}

} // namespace vimbra::editor
