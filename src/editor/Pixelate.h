#pragma once
// Hiding parts of a capture. Both read the capture's own pixels (never a copy of the screen)
// and write the result over the same area of the target; images are Format_RGB32.
#include <QImage>
#include <QRect>
#include <QVector>

namespace vimbra::editor {

// The side of a pixelate block for an area: at least 12 pixels, larger for larger areas (a
// forty-eighth of the longer side), so a block never holds a readable piece of text.
int PixelBlockSize(QSize area);

// The area is cut into blocks (along each side as many as the block size fits, the side shared
// out evenly, so every block is at least that big unless the area is smaller); each block of
// the target becomes one colour, the rounded mean of the same block of the source. Nothing else
// of the source under the area reaches the target. `area` is clipped to the pictures.
void PixelateArea(const QImage& source, QImage& target, QRect area);
// The same into a picture of the area's size (what the editor shows while the marks are
// objects).
QImage PixelatedTile(const QImage& source, QRect area);

// Blurs the area of the target from the source (box blur, three passes): for looks only, since
// a blur can be undone well enough to read large text.
void BlurArea(const QImage& source, QImage& target, QRect area);
QImage BlurredTile(const QImage& source, QRect area);

// The blocks of an area and their colours. `stride` > 1 takes every stride-th pixel of each
// row and column only: a quick look while an area is dragged, never what is stored.
struct PixelBlocks {
    QVector<int> xs, ys;   // block edges in picture pixels: xs[i] .. xs[i + 1] is column i
    QVector<QRgb> colours; // row by row
};
PixelBlocks MeasureBlocks(const QImage& source, QRect area, int stride = 1);

// The block edges along one side of `length` pixels: edges[i] .. edges[i + 1] is block i.
QVector<int> BlockEdges(int length, int block);

} // namespace vimbra::editor
